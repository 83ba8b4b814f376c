#pragma once
// The part of WinSock 2 that the network components use, over POSIX sockets: the socket handle and
// its invalid value, start-up and clean-up, closesocket, WSAGetLastError with the WinSock error
// numbers, WSAPoll and ioctlsocket. The POSIX calls that WinSock shares (socket, bind, listen,
// accept, connect, send, recv, sendto, recvfrom, shutdown, getpeername, getsockname, setsockopt,
// gethostname, getservbyname, inet_addr) are used as they are. Every function may be called from
// any thread.
//
// Unlike WinSock, closing a socket does not wake a thread blocked on it: a caller that closes a
// socket under another thread's feet shuts it down first (which wakes the waits), and calls
// closesocket once that thread has left it, so that the number is not reused while it still waits.

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/win32/Types.h"

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

#define SD_RECEIVE SHUT_RD
#define SD_SEND SHUT_WR
#define SD_BOTH SHUT_RDWR

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
};
using LPWSADATA = WSADATA*;

#ifndef MAKEWORD
#define MAKEWORD(a, b) static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8))
#endif

// The WinSock error numbers that WSAGetLastError answers.
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEMSGSIZE 10040
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSAHOST_NOT_FOUND 11001

#ifndef ERROR_INVALID_USER_BUFFER
#define ERROR_INVALID_USER_BUFFER 1784L
#endif

// Accepts versions 1.1 to 2.2 (answering 2.2 at most); counts its calls. 0 or WSAVERNOTSUPPORTED.
int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
// One clean-up per successful start-up; SOCKET_ERROR when none is left.
int WSACleanup();
int closesocket(SOCKET s);
// The calling thread's last socket error: the WinSock number of errno.
int WSAGetLastError();
// The WinSock number of a POSIX errno value (the value itself when no number fits).
int WsaErrorFromErrno(int err);

using WSAPOLLFD = pollfd;
// poll(2), with no limit on the socket numbers (select's sets have one). A negative timeout waits
// without limit.
int WSAPoll(WSAPOLLFD* fdArray, unsigned long fds, int timeout);

#ifndef FIONBIO
#define FIONBIO 0x8004667EL
#endif
// FIONBIO only: a non-zero *argp makes the socket non-blocking.
int ioctlsocket(SOCKET s, long cmd, unsigned long* argp);
