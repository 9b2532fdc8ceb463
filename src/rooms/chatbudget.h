#pragma once

#include <QtGlobal>

#include <vector>

class ChatPage;

// What every chat view of the program keeps together (rooms, conversations,
// tables' chat), so that however many views the server opens, their lines
// stay within one bound. A line weighs its characters, kLineWeight more for
// what a view keeps for each line, and kStyleWeight more for each style it
// brought into its view (each link's address is one), and a picture it shows
// one for every kPictureBytes bytes the picture holds, so that however many
// pictures come, they are held within the bound too. A view keeps lines up
// to its own bound while the views together weigh at most `most`. Past that,
// the heaviest views are cut back: each view over the share is cut to a
// tenth below it, the share being what each of them may weigh for all views
// together to weigh `most` while the lighter ones keep everything. However
// many views the server opens, a few busy ones beside many quiet ones keep
// nearly all.
class ChatBudget {
 public:
  static constexpr qsizetype kMost = 1'500'000;
  static constexpr qsizetype kLineWeight = 100;
  static constexpr qsizetype kStyleWeight = 200;
  // About what a view holds for a character of its lines: all the pictures
  // together stay within about 48 MB.
  static constexpr qsizetype kPictureBytes = 32;

  explicit ChatBudget(qsizetype most = kMost) : m_most(most) {}
  // Pages still counted go on without a budget.
  ~ChatBudget();
  ChatBudget(const ChatBudget &) = delete;
  ChatBudget &operator=(const ChatBudget &) = delete;

  qsizetype most() const { return m_most; }
  qsizetype total() const { return m_total; }
  // What the heaviest pages may each weigh for all of them to weigh `most`,
  // the lighter ones keeping all they weigh; `most` while they weigh less.
  qsizetype share() const;

 private:
  friend class ChatPage;
  void join(ChatPage *page);
  void leave(ChatPage *page);
  void grew(qsizetype weight) { m_total += weight; }
  // Brings the pages within the bound after `grown` took a line: the others
  // cut are told.
  void settle(const ChatPage *grown);

  qsizetype m_most;
  qsizetype m_total = 0;
  std::vector<ChatPage *> m_pages;
};
