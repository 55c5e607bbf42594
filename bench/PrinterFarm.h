/*
 * Plays many network printers from one thread so that a benchmark can point a client at thousands
 * of loopback ports. The constructor fills an epoll set with a stop eventfd and one listener per
 * printer before it starts the thread that runs serve. From then on only that thread touches the
 * connections and the queue of answers. serve waits until either a descriptor is ready or the
 * earliest queued answer is due; it accepts new connections, reads queries, and queues one timed
 * answer per query. Each accepted connection gets a fresh generation number, and every queued
 * answer carries it, so an answer is dropped if its connection has closed or its descriptor number
 * now belongs to a newer connection. The destructor signals the eventfd, joins the thread, then
 * closes every descriptor.
 */
#pragma once

// Many network printers in one thread of the benchmark: a listening loopback port for each,
// every status query ([ENQ] then a byte) answered with "cover closed" a set time after it
// came, on the connection it came over. Cheap enough for ten thousand printers.

#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <chrono>
#include <deque>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

class PrinterFarm
{
public:
    PrinterFarm(int printers, int answerAfterMs)
        : m_delay(answerAfterMs)
    {
        m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
        m_stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        watch(m_stop);
        for (int i = 0; i < printers; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t size = sizeof a;
            // The zeroed port makes the kernel pick a free one, which getsockname reads back. The
            // first failure ends the loop, so addresses() can hold fewer entries than printers
            // asked for; callers compare the counts.
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), size) != 0 ||
                ::listen(fd, 64) != 0 ||
                ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size) != 0) {
                if (fd >= 0)
                    ::close(fd);
                break;
            }
            m_listeners.push_back(fd);
            m_addresses << QStringLiteral("127.0.0.1:%1").arg(ntohs(a.sin_port));
            watch(fd);
        }
        m_thread = std::thread([this] { serve(); });
    }
    ~PrinterFarm()
    {
        const uint64_t one = 1;
        // Writing to the eventfd makes it readable, which wakes epoll_wait, and serve returns. The
        // join must come before the closes so that the thread no longer uses any descriptor.
        [[maybe_unused]] const ssize_t n = ::write(m_stop, &one, sizeof one);
        m_thread.join();
        for (const auto &[fd, connection] : m_connections)
            ::close(fd);
        for (const int fd : m_listeners)
            ::close(fd);
        ::close(m_stop);
        ::close(m_epoll);
    }
    PrinterFarm(const PrinterFarm &) = delete;
    PrinterFarm &operator=(const PrinterFarm &) = delete;

    // "127.0.0.1:PORT" of each printer that listens.
    const QStringList &addresses() const { return m_addresses; }

private:
    using Clock = std::chrono::steady_clock;
    // generation is unique to each accepted connection. afterEnq is true when the last byte read
    // was an ENQ that began a query.
    struct Connection
    {
        unsigned generation = 0;
        bool afterEnq = false;
    };
    struct Answer
    {
        Clock::time_point due;
        int fd;
        unsigned generation;
    };

    void watch(int fd)
    {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = fd;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &e);
    }

    void serve()
    {
        epoll_event events[256];
        for (;;) {
            int waitMs = -1;
            if (!m_answers.empty()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    m_answers.front().due - Clock::now());
                // duration_cast rounds down, so without the added millisecond a wait could end
                // just before the answer is due and spin. For example, 2.4 ms left gives 2, so the
                // wait is 3 ms; an overdue answer gives 0.
                waitMs = int(std::max<long>(0, long(left.count()) + 1));
            }
            const int n = ::epoll_wait(m_epoll, events, 256, waitMs);
            for (int i = 0; i < n; ++i) {
                const int fd = events[i].data.fd;
                if (fd == m_stop)
                    return;
                // Any ready descriptor that is neither the stop eventfd nor a known connection is
                // a listener.
                if (m_connections.count(fd))
                    take(fd);
                else
                    accept(fd);
            }
            answerDue();
        }
    }

    void accept(int listener)
    {
        for (;;) {
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;
            m_connections[fd] = Connection{++m_generation, false};
            watch(fd);
        }
    }

    void take(int fd)
    {
        Connection &c = m_connections[fd];
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // End of file or a real error forgets the connection. Answers already queued for it
            // stay in the deque, and answerDue skips them because the lookup fails or the
            // generation differs.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
                ::close(fd);
                m_connections.erase(fd);
                return;
            }
            if (n < 0)
                return;
            for (ssize_t i = 0; i < n; ++i) {
                if (c.afterEnq)
                    m_answers.push_back(
                        {Clock::now() + std::chrono::milliseconds(m_delay), fd, c.generation});
                // The byte after an ENQ completes a query and queues its answer, and that byte
                // never starts a new query. Traced: 05 08 sets afterEnq and then queues one answer
                // on 08; 05 05 queues one answer on the second 05 and leaves afterEnq false.
                c.afterEnq = buffer[i] == '\x05' && !c.afterEnq;
            }
        }
    }

    void answerDue()
    {
        const auto now = Clock::now();
        while (!m_answers.empty() && m_answers.front().due <= now) {
            const Answer a = m_answers.front();
            m_answers.pop_front();
            const auto c = m_connections.find(a.fd);
            // MSG_NOSIGNAL keeps a peer that has already closed from raising SIGPIPE in the
            // benchmark; a failed send is ignored.
            if (c != m_connections.end() && c->second.generation == a.generation)
                static_cast<void>(::send(a.fd, "\x06\x08", 2, MSG_NOSIGNAL));
        }
    }

    int m_delay;
    int m_epoll = -1;
    int m_stop = -1;
    std::vector<int> m_listeners;
    QStringList m_addresses;
    std::unordered_map<int, Connection> m_connections;
    // Every answer is due the same time after its query, so they come due in order.
    std::deque<Answer> m_answers;
    unsigned m_generation = 0;
    std::thread m_thread;
};
