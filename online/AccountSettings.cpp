/*
 * Looks the password up in the current configuration on each call.
 */
#include "online/AccountSettings.h"

#include "platform/Config.h"

std::string AccountSettings::accountPassword() { return platform::Config::current().string("accountPassword", ""); }
