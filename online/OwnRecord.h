#pragma once
// The address of this device's own user record, as the uploads of its best score and diamonds
// name it: the record id stored at registration.
#include <string>

#include "cloud/ApiCloudMcm.h"
#include "platform/storage/Prefs.h"

inline std::string OwnRecordAddress() {
  return ApiCloudMcm::InstanceAddress("user", platform::Prefs::current().getString("USERID", ""));
}
