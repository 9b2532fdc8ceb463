/*
 * Keeps a clamped value and maximum per meter and applies each step to the meters still alive.
 * Bumps, drains and resets all pass through setRange(), which signals only real changes.
 */
#include "connection/floodmeters.h"

#include <algorithm>

FloodMeter::FloodMeter(int maximum, QObject *parent) : QObject(parent), m_max(std::max(0, maximum)) {}

void FloodMeter::setRange(int maximum, int value) {
  // The maximum is settled first, since std::clamp needs its upper bound at or above 0.
  maximum = std::max(0, maximum);
  value = std::clamp(value, 0, maximum);
  if (maximum == m_max && value == m_value) return;
  m_max = maximum;
  m_value = value;
  Q_EMIT changed(m_value, m_max);
}

void FloodMeters::add(FloodMeter *meter) {
  if (meter && !m_meters.contains(meter)) m_meters.append(meter);
}

int FloodMeters::count() const {
  return static_cast<int>(std::count_if(m_meters.cbegin(), m_meters.cend(),
                                        [](const QPointer<FloodMeter> &m) { return !m.isNull(); }));
}

template <typename F>
void FloodMeters::forEach(F f) {
  // Destroyed meters leave null pointers, dropped here before the loop dereferences them.
  m_meters.removeIf([](const QPointer<FloodMeter> &m) { return m.isNull(); });
  for (const auto &m : m_meters) f(*m);
}

void FloodMeters::BumpFloodMeters() {
  // At 5 of 5, setRange() clamps 6 back to 5 and stays quiet.
  forEach([](FloodMeter &m) { m.setRange(m.maximum(), m.value() + 1); });
}

void FloodMeters::DrainFloodMeters() {
  forEach([](FloodMeter &m) { m.setRange(m.maximum(), m.value() - 1); });
}

void FloodMeters::ResetFloodMeters(int floodLimit) {
  forEach([floodLimit](FloodMeter &m) { m.setRange(floodLimit, 0); });
}
