#pragma once
// The far end of a pseudo-terminal that a serial port under test opens.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <string>

// What arrives within a second of each read, up to the size.
inline std::string ReadPty(int master, size_t size)
{
    std::string bytes;
    while (bytes.size() < size) {
        pollfd wait{master, POLLIN, 0};
        if (::poll(&wait, 1, 1000) < 1)
            break;
        char buffer[256];
        const ssize_t n = ::read(master, buffer, std::min(sizeof(buffer), size - bytes.size()));
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}
