#include "platform/Sockets.h"

#include <winsock2.h>

// Older headers lack it; Windows 7 SP1 and later know the flag.
#ifndef WSA_FLAG_NO_HANDLE_INHERIT
#define WSA_FLAG_NO_HANDLE_INHERIT 0x80
#endif

namespace vadev {

// Winsock is started by libcurl (curl_global_init) before any of these is called.

SocketHandle openSocket(int family, int type, int protocol)
{
    const SOCKET socket =
        WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    return socket == INVALID_SOCKET ? invalidSocket : SocketHandle(socket);
}

void shutdownSocket(SocketHandle socket)
{
    ::shutdown(SOCKET(socket), SD_BOTH);
}

int closeSocket(SocketHandle socket)
{
    return ::closesocket(SOCKET(socket));
}

} // namespace vadev
