#pragma once
// The account's fixed password, the same for every install: registration and login send it.
#include <string>

class AccountSettings {
 public:
  AccountSettings() = delete;
  // The setting accountPassword of the game's configuration (empty when it is not set).
  static std::string accountPassword();
};
