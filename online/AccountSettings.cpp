/*
 * Looks up the account password in the game's current configuration.
 */
#include "online/AccountSettings.h"

#include "platform/core/Config.h"

std::string AccountSettings::accountPassword() { return platform::Config::current().string("accountPassword", ""); }
