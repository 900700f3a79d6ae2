// RemotePlaterControlMessageReceivedNotificationData: the payload record of
// "NID_REMOTE_PLAYER_CONTROL_MESSAGE_RECEIVED" (made reference counted by LWrapper): which of the
// remote player's control messages arrived.
#pragma once

namespace NX {

struct RemotePlaterControlMessageReceivedNotificationData
{
    bool stopMessageReceived = false;
    bool startMessageReceived = false;
};

} // namespace NX
