// Readers of the application properties that main() sets on the application object (identity,
// version and the network defaults), combined where needed with the command-line options. Any
// thread, while the application object exists.
#pragma once

#include <QString>

// The property "UserFileFolder": the name of the program's folder in the user-data tree.
QString appUserFileFolder();
// The property "Version".
QString applicationVersion();

// Environment variable that turns unit discovery and the network exchange off whatever the
// defaults and options say ("1"). Runs off the unit (tests, scripts) set it so that the player
// greets no network it was not meant for.
constexpr const char* kNetworkOffVariable = "QB24_NETWORK_OFF";

// The property "EnableNetworkDefault", turned on by the option "enableNetwork" and off by
// "disableNetwork" when a build declares them, and off while kNetworkOffVariable is "1".
bool isNetworkEnabled();
// The property "EnableFiletransferDefault" (with "enableFileTransfer"/"disableFileTransfer"),
// and only while the network is enabled.
bool isFileTransferEnabled();
// The property "EnableSyncingOverNetworkDefault" (with "enableSyncingOverNetwork"/
// "disableSyncingOverNetwork").
bool isSyncingOverNetworkEnabled();
