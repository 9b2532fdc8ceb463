/*
 * Turns a fixed table of regions and their places into the flat list of home locations offered at
 * sign-up. The table stays in static storage as plain C strings; the first call to Locations()
 * runs build(), which joins each region with each of its places and adds one closing entry. Later
 * calls hand back the same finished list, so a change to the table shows up only in a newly
 * started program. The order of the table is the order of the list, and nothing sorts it
 * afterwards.
 */
#include "connection/signuplocations.h"

#include <initializer_list>

namespace signup {
namespace {

// One row of the table. An initializer_list does not own its elements: it only refers to an array
// behind it. For the rows of kRegions that array lives as long as kRegions itself, because the
// rows are initialized in place from braces. Copying a Region copies the reference and not the
// names, so a Region filled from a temporary list elsewhere would be left pointing at an array
// that is gone.
struct Region {
  const char *name;
  std::initializer_list<const char *> places;
};

// clang-format off
const Region kRegions[] = {
    {"Alabama", {"Birmingham", "Dothan", "Huntsville", "Mobile", "Montgomery"}},
    {"Alaska", {"Anchorage", "Fairbanks", "Juneau"}},
    {"Alberta", {"Calgary", "Cold Lake", "Edmonton", "Fort McMurray", "Grande Prairie", "High Level", "Lethbridge", "Lloydminster", "Medicine Hat", "Red Deer"}},
    {"Arizona", {"Chandler", "Flagstaff", "Glendale", "Mesa", "Phoenix", "Scottsdale", "Tempe", "Tucson", "Yuma"}},
    {"Arkansas", {"El Dorado", "Fort Smith", "Jonesboro", "Little Rock"}},
    {"California", {"Anaheim", "Bakersfield", "Chico", "El Centro", "Escondido", "Eureka", "Fremont", "Fresno", "Glendale", "Huntington Beach", "Lancaster", "Long Beach", "Los Angeles", "Modesto", "Oakland", "Oceanside", "Oxnard", "Palm Springs", "Pomona", "Redding", "Riverside", "Sacramento", "Salinas", "San Bernardino", "San Diego", "San Francisco", "San Jose", "Santa Ana", "Santa Barbara", "Santa Clarita", "Santa Maria", "Santa Rosa", "Stockton"}},
    {"Colorado", {"Colorado Springs", "Denver-Aurora", "Fort Collins", "Grand Junction", "Pueblo"}},
    {"Connecticut", {"Bridgeport", "Hartford"}},
    {"Delaware", {"Dover"}},
    {"Florida", {"Cape Coral", "Fort Lauderdale", "Gainesville", "Hialeah", "Jacksonville", "Key West", "Miami", "Orlando", "Panama City", "Pensacola", "St. Petersburg", "Tallahassee", "Tampa", "West Palm Beach"}},
    {"Georgia", {"Albany", "Atlanta", "Augusta", "Columbus", "Macon", "Savannah"}},
    {"Hawaii", {"Hilo", "Honolulu"}},
    {"Idaho", {"Boise", "Coeur d'Alene", "Idaho Falls", "Lewiston", "Pocatello", "Twin Falls"}},
    {"Illinois", {"Aurora", "Carbondale", "Chicago", "Peoria", "Rockford", "Springfield"}},
    {"Indiana", {"Evansville", "Fort Wayne", "Gary", "Indianapolis", "South Bend"}},
    {"Iowa", {"Cedar Rapids", "Council Bluffs", "Des Moines", "Mason City", "Sioux City", "Waterloo"}},
    {"Kansas", {"Dodge City", "Kansas City", "Overland Park", "Topeka", "Wichita"}},
    {"Kentucky", {"Hopkinsville", "Lexington", "Louisville", "Owensboro"}},
    {"Louisiana", {"Alexandria", "Baton Rouge", "Lafayette", "Lake Charles", "Monroe", "New Orleans", "Shreveport"}},
    {"Maine", {"Bangor", "Portland"}},
    {"Manitoba", {"Brandon", "Thompson", "Winnipeg"}},
    {"Maryland", {"Baltimore"}},
    {"Massachusetts", {"Boston", "New Bedford", "Springfield", "Worcester"}},
    {"Michigan", {"Ann Arbor", "Detroit", "Flint", "Grand Rapids", "Kalamazoo", "Lansing", "Traverse City"}},
    {"Minnesota", {"Duluth", "Minneapolis-St.Paul", "Moorhead", "Rochester"}},
    {"Mississippi", {"Greenville", "Hattiesburg", "Jackson", "Tupelo"}},
    {"Missouri", {"Cape Girardeau", "Columbia", "Kansas City", "Springfield", "St. Louis"}},
    {"Montana", {"Billings", "Butte", "Glendive", "Great Falls", "Kalispell", "Missoula"}},
    {"Nebraska", {"Alliance", "Grand Island", "Lincoln", "Omaha"}},
    {"Nevada", {"Elko", "Henderson", "Las Vegas", "Reno"}},
    {"New Brunswick", {"Edmundston", "Fredericton", "Miramichi", "Moncton", "Saint Johns"}},
    {"New Hampshire", {"Manchester"}},
    {"New Jersey", {"Jersey City", "Newark", "Paterson"}},
    {"New Mexico", {"Albuquerque", "Farmington", "Las Cruces", "Roswell", "Santa Fe"}},
    {"New York", {"Albany", "Binghamton", "Buffalo", "New York City", "Rochester", "Syracuse", "Yonkers"}},
    {"Newfoundland", {"Corner Brook", "Grand Falls", "St. Johns"}},
    {"North Carolina", {"Asheville", "Charlotte", "Durham", "Fayetteville", "Greensboro", "Raleigh", "Wilmington", "Winston-Salem"}},
    {"North Dakota", {"Bismarck", "Fargo", "Grand Forks", "Minot"}},
    {"Nova Scotia", {"Halifax", "Sydney"}},
    {"Ohio", {"Akron", "Cincinnati", "Cleveland", "Columbus", "Dayton", "Toledo"}},
    {"Oklahoma", {"Lawton", "Oklahoma City", "Tulsa"}},
    {"Ontario", {"Barrie", "Hamilton", "Kenora", "Kingston", "Kirkland Lake", "Kitchener", "London", "North Bay", "Oshawa", "Ottawa", "Sault Ste. Marie", "St. Catharines", "Sudbury", "Thunder Bay", "Toronto", "Windsor"}},
    {"Oregon", {"Eugene", "La Grande", "Medford", "Portland", "Salem"}},
    {"Pennsylvania", {"Allentown", "Altoona", "Erie", "Harrisburg", "Philadelphia", "Pittsburgh", "Scranton"}},
    {"Quebec", {"Chicoutimi", "Gaspe", "Hull", "Montreal", "Quebec City", "Sherbrooke", "Trois-Rivieres", "Val-d'Or"}},
    {"Rhode Island", {"Providence"}},
    {"Saskatchewan", {"North Battleford", "Prince Albert", "Regina", "Saskatoon", "Swift Current", "Yorkton"}},
    {"South Carolina", {"Charleston", "Columbia", "Greenville"}},
    {"South Dakota", {"Aberdeen", "Rapid City", "Sioux Falls"}},
    {"Tennessee", {"Bristol", "Chattanooga", "Knoxville", "Memphis", "Nashville"}},
    {"Texas", {"Abilene", "Amarillo", "Arlington", "Austin", "Beaumont", "Corpus Christi", "Dallas", "Del Rio", "El Paso", "Fort Worth", "Garland", "Houston", "Irving", "Laredo", "Longview", "Lubbock", "McAllen", "Odessa", "Plano", "San Angelo", "San Antonio", "Waco", "Wichita Falls"}},
    {"Utah", {"Crescent Junction", "Ogden", "Provo", "Salt Lake City", "St. George"}},
    {"Vermont", {"Burlington"}},
    {"Virginia", {"Alexandria", "Chesapeake", "Hampton", "Harrisonburg", "Newport News", "Norfolk", "Richmond", "Roanoke", "Virginia Beach"}},
    {"Washington", {"Bellingham", "Seattle", "Spokane", "Tacoma", "Vancouver", "Walla Walla", "Yakima"}},
    {"West Virginia", {"Charleston", "Morgantown"}},
    {"Wisconsin", {"Eau Claire", "Green Bay", "La Crosse", "Madison", "Milwaukee", "Superior"}},
    {"Wyoming", {"Casper", "Cheyenne", "Rock Springs", "Sheridan"}},
};
// clang-format on

QStringList build() {
  // Walks the table row by row, so the places of a region stay together. Alabama's five places
  // take indexes 0 to 4, Alaska's three take 5 to 7, Alberta's ten take 8 to 17, and "Arizona -
  // Chandler" lands on 18. Inserting a place moves every later index up by one.
  QStringList entries;
  // The region has to be part of the entry because place names repeat: Springfield stands under
  // Illinois, Massachusetts and Missouri. The separator has a space on both sides, which keeps it
  // distinct from the bare hyphen in names such as "Winston-Salem". Names are read as Latin-1, one
  // character per byte, so the table keeps to plain ASCII spellings; an accented letter saved as
  // UTF-8 would come out as two wrong characters.
  for (const Region &region : kRegions)
    for (const char *place : region.places)
      entries.append(QLatin1String(region.name) + QStringLiteral(" - ") + QLatin1String(place));
  // Added after the loop so that it stays last whatever the table holds. It has no region and no
  // separator, so code that splits an entry at " - " must expect this one to have a single part.
  entries.append(QStringLiteral("*Outside of USA*"));
  return entries;
}

}  // namespace

const QStringList &Locations() {
  // Built once, on the first call; the language makes that initialization safe even when several
  // threads arrive together. The reference stays valid until the statics are destroyed at program
  // exit, and a caller that wants to change the list has to work on its own copy.
  static const QStringList entries = build();
  return entries;
}

}  // namespace signup
