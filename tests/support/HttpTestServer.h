#pragma once
// A small HTTP server on 127.0.0.1 for the HTTP request tests: one thread serves one connection at a
// time with the canned answer of the request's path (404 for paths it does not know) and keeps
// every request it read. An answer is sent byte for byte and the connection closed, so a test can
// answer anything: a short body, no length, a redirect. A stalling answer sends its bytes and
// then holds the connection until the client goes or the server stops.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Scheduler.h"
#include "engine/Synth.h"

struct SHttpSeenRequest {
    std::string method;
    std::string path;
    std::string headers;
    std::string body;
};

class CHttpTestServer {
public:
    CHttpTestServer()
    {
        // Loopback never goes through a proxy a test machine may name.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 16);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CHttpTestServer()
    {
        m_bStop = true;
        m_thread.join();
        ::close(m_listener);
    }
    CHttpTestServer(const CHttpTestServer&) = delete;
    CHttpTestServer& operator=(const CHttpTestServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    // Before the first request to the path.
    void Answer(const std::string& path, const std::string& raw, bool bStall = false)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_answers[path] = {raw, bStall};
    }

    std::vector<SHttpSeenRequest> Requests()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_seen;
    }
    size_t RequestCount() { return Requests().size(); }

    // A complete answer with its length.
    static std::string Reply(const std::string& status, const std::string& type, const std::string& body,
                             const std::string& extraHeaders = "")
    {
        return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n" + extraHeaders + "Connection: close\r\n\r\n" + body;
    }
    static std::string Ok(const std::string& body, const std::string& type = "text/plain")
    {
        return Reply("200 OK", type, body);
    }
    // A body that ends when the connection closes: no length announced.
    static std::string Unsized(const std::string& body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n" + body;
    }

private:
    struct SAnswer {
        std::string raw;
        bool bStall = false;
    };

    // Waits for the socket to be readable; false on time-out or when the server stops.
    bool WaitReadable(int s, int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!m_bStop && std::chrono::steady_clock::now() < deadline) {
            pollfd wait{s, POLLIN, 0};
            if (::poll(&wait, 1, 10) > 0)
                return true;
        }
        return false;
    }

    void Serve()
    {
        while (!m_bStop) {
            if (!WaitReadable(m_listener, 1 << 30))
                break;
            const int s = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (s < 0)
                continue;
            Handle(s);
            ::close(s);
        }
    }

    void Handle(int s)
    {
        std::string in;
        size_t headerEnd = std::string::npos;
        while ((headerEnd = in.find("\r\n\r\n")) == std::string::npos) {
            if (!ReadSome(s, in))
                return;
        }
        SHttpSeenRequest request;
        request.headers = in.substr(0, headerEnd);
        const size_t firstSpace = request.headers.find(' ');
        const size_t secondSpace = request.headers.find(' ', firstSpace + 1);
        request.method = request.headers.substr(0, firstSpace);
        request.path = request.headers.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        const size_t length = ContentLength(request.headers);
        if (request.headers.find("Expect: 100-continue") != std::string::npos)
            Send(s, "HTTP/1.1 100 Continue\r\n\r\n");
        while (in.size() < headerEnd + 4 + length) {
            if (!ReadSome(s, in))
                break;
        }
        request.body = in.substr(headerEnd + 4);
        SAnswer answer;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_seen.push_back(request);
            auto it = m_answers.find(request.path);
            answer = it != m_answers.end() ? it->second : SAnswer{Reply("404 Not Found", "text/html", "Not here"), false};
        }
        Send(s, answer.raw);
        if (answer.bStall) {
            // Held until the client ends the connection.
            std::string rest;
            while (WaitReadable(s, 1 << 30) && ReadSome(s, rest)) {
            }
        }
    }

    static bool ReadSome(int s, std::string& in)
    {
        char buffer[65536];
        const ssize_t count = ::recv(s, buffer, sizeof buffer, 0);
        if (count <= 0)
            return false;
        in.append(buffer, static_cast<size_t>(count));
        return true;
    }

    static void Send(int s, const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(s, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }

    static size_t ContentLength(const std::string& headers)
    {
        for (const char* key : {"Content-Length: ", "content-length: "}) {
            const size_t at = headers.find(key);
            if (at != std::string::npos)
                return std::strtoul(headers.c_str() + at + std::strlen(key), nullptr, 10);
        }
        return 0;
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::map<std::string, SAnswer> m_answers;
    std::vector<SHttpSeenRequest> m_seen;
};

// Waits until done() holds, running pass() before each look; false after five seconds.
inline bool WaitFor(const std::function<bool()>& done, const std::function<void()>& pass = {})
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        if (pass)
            pass();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Pumps the engine's posted events on this thread until done() holds.
inline bool PumpUntil(CSynth& synth, const std::function<bool()>& done)
{
    return WaitFor(done, [&] { synth.GetScheduler()->PumpPosted(); });
}
