#pragma once

#include <cstdint>

// The sockets the HTTP engine opens for libcurl itself, so that another thread can cut a transfer off at once
// (a shut-down socket wakes a blocked receive). A socket is what libcurl calls curl_socket_t.
namespace vadev {

#ifdef _WIN32
using SocketHandle = std::uintptr_t; // SOCKET
inline constexpr SocketHandle invalidSocket = ~SocketHandle(0);
#else
using SocketHandle = int;
inline constexpr SocketHandle invalidSocket = -1;
#endif

// A new socket that no started program inherits; invalidSocket when the system refuses one.
SocketHandle openSocket(int family, int type, int protocol);
// Stops sending and receiving on the socket; a thread blocked on it returns.
void shutdownSocket(SocketHandle socket);
// 0 when closed.
int closeSocket(SocketHandle socket);

} // namespace vadev
