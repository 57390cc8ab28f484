/*
 * Opens, shuts down and closes POSIX sockets. SOCK_CLOEXEC keeps each new socket out of programs
 * started by exec.
 */
#include "platform/Sockets.h"

#include <sys/socket.h>
#include <unistd.h>

namespace vadev {

SocketHandle openSocket(int family, int type, int protocol)
{
    const int socket = ::socket(family, type | SOCK_CLOEXEC, protocol);
    return socket >= 0 ? socket : invalidSocket;
}

void shutdownSocket(SocketHandle socket)
{
    ::shutdown(socket, SHUT_RDWR);
}

int closeSocket(SocketHandle socket)
{
    return ::close(socket);
}

} // namespace vadev
