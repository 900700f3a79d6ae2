// Readers of the application properties that main() sets on the application object (identity,
// version and the network defaults), combined where needed with the command-line options. Any
// thread, while the application object exists.
#pragma once

#include <QString>

// The property "UserFileFolder": the name of the program's folder in the user-data tree.
QString appUserFileFolder();
// The property "Version".
QString applicationVersion();

// The property "EnableNetworkDefault", turned on by the option "enableNetwork" and off by
// "disableNetwork" when a build declares them.
bool isNetworkEnabled();
// The property "EnableFiletransferDefault" (with "enableFileTransfer"/"disableFileTransfer"),
// and only while the network is enabled.
bool isFileTransferEnabled();
// The property "EnableSyncingOverNetworkDefault" (with "enableSyncingOverNetwork"/
// "disableSyncingOverNetwork").
bool isSyncingOverNetworkEnabled();
