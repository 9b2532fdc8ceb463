#pragma once

#include "hub.h"
#include "router.h"

// The place of the poker tables. Until the server deals, the table list is
// empty and every other table message gets a short refusal.
class TableService {
 public:
  explicit TableService(Hub &hub) : m_hub(hub) {}
  void install(Router &router);

 private:
  Hub &m_hub;
};
