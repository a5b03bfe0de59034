// One request to the devices' service port and the answers to it, over UDP:
// the exchange that the device search and command 5 share.
//
// A plain send to 255.255.255.255 follows the routing table: with no default
// route (a static address on an isolated machine network) it fails, and with
// the default route on another adapter (office network, Wi-Fi) it leaves
// where no device listens. So the request goes out of each adapter by name,
// and by unicast to every extra destination (devices behind a router).
#pragma once

#include "core/result_name.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

enum class UdpExchangeResult {
    // The listening time is over, or the caller took the answer it waited for.
    Done = 0,
    NoSocket,
    NoNonBlockingMode,
    // Broadcasting could not be switched on (reported only when the exchange
    // asks for it; otherwise it shows as failed sends).
    NoBroadcast,
    // Binding the program's port failed: another program holds it.
    BindFailed,
    // No adapter to broadcast on, and no destination of its own either.
    NoAdapter,
    // Sending failed out of every adapter and to every destination.
    SendFailed,
    // A receive failed for another reason than those a datagram socket
    // reports for a single stray datagram.
    ReceiveFailed,
};

const char* ToString(UdpExchangeResult result);

struct UdpExchange {
    // The request's bytes, sent as they are (with a terminating zero byte if
    // the device wants one).
    const char* data = nullptr;
    std::size_t length = 0;
    // Sent there too, by unicast (network order).
    std::vector<std::uint32_t> destinations;
    // The answers are read for this long after the request went out: a fixed
    // time, not a count of reads, so that unrelated datagrams cannot end it.
    std::chrono::milliseconds listen{0};
    // Receive buffer asked for (best effort): room for a burst of answers
    // while the reader catches up.
    int receiveBuffer = 0;
    // True: a socket that refuses to broadcast ends the exchange (NoBroadcast).
    bool broadcastRequired = false;
    // When not empty, the broadcast goes out only of the adapters holding one
    // of these addresses (network order) instead of every adapter: a request
    // meant for one device stays off the networks it is not on.
    std::vector<std::uint32_t> onlyAdapters;
    // True: no broadcast at all, only the unicast destinations (a device
    // reached through a router, which no broadcast of ours reaches).
    bool unicastOnly = false;
    // When set, the handler may move the end of the listening earlier than
    // `listen` (wait a little longer for more answers, then stop).
    std::chrono::steady_clock::time_point* endBy = nullptr;
    // When set, holds while the handler runs the system's index of the
    // adapter the datagram came in on (0 when the system does not say).
    unsigned* arrivalAdapter = nullptr;
};

// Called with each datagram read (`data` holds `length` bytes and a zero byte
// after them). Returns true when it was the answer the caller waited for:
// the exchange then ends at once.
using DatagramHandler = std::function<bool(const char* data, std::size_t length)>;

// Opens a non-blocking UDP socket bound to the program's port, sends the
// request out of every broadcast adapter and to every destination, and hands
// every datagram that arrives within the listening time to `onDatagram`. An
// oversized datagram (dropped by the read), a reset (the socket library's
// report of an unreachable earlier destination) and an interrupted read do
// not end it.
UdpExchangeResult ExchangeDatagrams(const UdpExchange& exchange,
                                    const DatagramHandler& onDatagram);

// The same, each datagram handed over with its sender's IPv4 address
// (network order): the search tells who sent what was no answer.
using SenderDatagramHandler =
    std::function<bool(const char* data, std::size_t length, std::uint32_t sender)>;
UdpExchangeResult ExchangeDatagramsFrom(const UdpExchange& exchange,
                                        const SenderDatagramHandler& onDatagram);
