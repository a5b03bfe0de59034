// The UDP exchange with the devices: socket set-up, the request out of every
// adapter and to every destination, and the bounded listening for answers.
#include "core/udp_exchange.h"

#include "core/protocol.h"
#include "platform/local_addresses.h"
#include "platform/net.h"

#include <algorithm>

namespace {

// Sends one request through every broadcast adapter (to 255.255.255.255 out of
// that adapter, whatever the routes say) and to every extra destination.
// Returns how many sends worked.
int SendEverywhere(platform::Socket socket, const char* data, std::size_t length,
                   const std::vector<platform::BroadcastAdapter>& adapters,
                   const std::vector<std::uint32_t>& destinations) {
    // A send counts only when the whole request went out; a short send is treated like a failed
    // one.
    int sent = 0;
    for (const platform::BroadcastAdapter& adapter : adapters) {
        if (platform::SendVia(socket, data, length, adapter.index, adapter.address,
                              platform::kBroadcastAddress, kDeviceServicePort) ==
            static_cast<long>(length))
            ++sent;
    }
    // Each destination gets its own unicast copy whatever the adapter list holds, so an address
    // listed twice is sent to twice.
    for (std::uint32_t destination : destinations) {
        if (platform::SendTo(socket, data, length, destination, kDeviceServicePort) ==
            static_cast<long>(length))
            ++sent;
    }
    return sent;
}

// An empty result means no broadcast at all; SendRequest then relies on the destinations alone.
// With unicastOnly set, onlyAdapters is never looked at.
std::vector<platform::BroadcastAdapter> AdaptersToUse(const UdpExchange& exchange) {
    if (exchange.unicastOnly) return {};
    std::vector<platform::BroadcastAdapter> adapters = platform::BroadcastAdapters();
    if (exchange.onlyAdapters.empty()) return adapters;
    std::vector<platform::BroadcastAdapter> chosen;
    for (const platform::BroadcastAdapter& adapter : adapters) {
        // The break keeps an adapter once even when its address is listed twice; an adapter
        // matching none of the addresses is left out, so a filter that matches nothing broadcasts
        // nowhere.
        for (std::uint32_t address : exchange.onlyAdapters) {
            if (adapter.address == address) {
                chosen.push_back(adapter);
                break;
            }
        }
    }
    return chosen;
}

UdpExchangeResult SendRequest(platform::Socket socket, const UdpExchange& exchange) {
    const std::vector<platform::BroadcastAdapter> adapters = AdaptersToUse(exchange);
    if (adapters.empty() && exchange.destinations.empty()) return UdpExchangeResult::NoAdapter;
    if (SendEverywhere(socket, exchange.data, exchange.length, adapters,
                       exchange.destinations) > 0)
        return UdpExchangeResult::Done;
    // Any single successful send already gave Done above. Example: one adapter and one
    // destination, both sends failing, gives SendFailed; no adapters and every destination failing
    // gives NoAdapter, so SendFailed always means at least one adapter was tried.
    return adapters.empty() ? UdpExchangeResult::NoAdapter : UdpExchangeResult::SendFailed;
}

}  // namespace

const char* ToString(UdpExchangeResult result) {
    switch (result) {
    case UdpExchangeResult::Done: return "Done";
    case UdpExchangeResult::NoSocket: return "NoSocket";
    case UdpExchangeResult::NoNonBlockingMode: return "NoNonBlockingMode";
    case UdpExchangeResult::NoBroadcast: return "NoBroadcast";
    case UdpExchangeResult::BindFailed: return "BindFailed";
    case UdpExchangeResult::NoAdapter: return "NoAdapter";
    case UdpExchangeResult::SendFailed: return "SendFailed";
    case UdpExchangeResult::ReceiveFailed: return "ReceiveFailed";
    }
    return "unknown";
}

UdpExchangeResult ExchangeDatagrams(const UdpExchange& exchange,
                                    const DatagramHandler& onDatagram) {
    // The sender address is dropped, so the plain handler sees only the bytes.
    return ExchangeDatagramsFrom(exchange,
                                 [&onDatagram](const char* data, std::size_t length,
                                               std::uint32_t) { return onDatagram(data, length); });
}

UdpExchangeResult ExchangeDatagramsFrom(const UdpExchange& exchange,
                                        const SenderDatagramHandler& onDatagram) {
    // The scoped socket closes on every return below, including the early failures.
    const platform::ScopedSocket socket(platform::OpenUdpSocket());
    const platform::Socket s = socket.get();
    if (s == platform::kInvalidSocket) return UdpExchangeResult::NoSocket;
    if (!platform::SetNonBlocking(s)) return UdpExchangeResult::NoNonBlockingMode;
    // Without broadcasting the exchange goes on unless the caller requires it; the adapter sends
    // then simply fail and are counted out.
    if (!platform::SetBroadcast(s) && exchange.broadcastRequired)
        return UdpExchangeResult::NoBroadcast;
    platform::SetReceiveBuffer(s, exchange.receiveBuffer);  // best effort
    // Arrival tracking is used only when asked for and the socket accepts it; otherwise `arrival`
    // stays 0 for every datagram.
    const bool withArrival =
        exchange.arrivalAdapter != nullptr && platform::EnableArrivalAdapter(s);
    // Binding comes before the send, so the request leaves from the program's port and answers to
    // it reach this socket.
    if (!platform::BindAny(s, kProgramPort)) return UdpExchangeResult::BindFailed;
    const UdpExchangeResult sent = SendRequest(s, exchange);
    if (sent != UdpExchangeResult::Done) return sent;

    const auto deadline = std::chrono::steady_clock::now() + exchange.listen;
    // One byte beyond the capacity leaves room for the zero placed after the longest datagram a
    // read can return.
    char buffer[kDatagramCapacity + 1];
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        // `endBy` is read again on every pass, so a handler that moves it earlier takes effect at
        // once; a value later than `listen` allows changes nothing, since the earlier time wins.
        const auto end =
            exchange.endBy != nullptr ? std::min(deadline, *exchange.endBy) : deadline;
        if (now >= end) break;
        unsigned arrival = 0;
        std::uint32_t sender = 0;
        const long n =
            withArrival ? platform::ReceiveFromVia(s, buffer, kDatagramCapacity, &arrival, &sender)
                        : platform::ReceiveFrom(s, buffer, kDatagramCapacity, &sender);
        if (n >= 0) {
            // Written before the handler runs, so the handler sees the adapter of this datagram.
            if (exchange.arrivalAdapter != nullptr) *exchange.arrivalAdapter = arrival;
            buffer[n] = '\0';
            if (onDatagram(buffer, static_cast<std::size_t>(n), sender)) break;
            continue;
        }
        const int error = platform::LastError();
        // One oversized datagram is outside input like any other: it is
        // dropped (the read consumed it) and the listening goes on. A reset
        // is the socket library's report of an unreachable earlier
        // destination, not a fault of this socket.
        if (error == platform::kErrMessageTooLong || error == platform::kErrConnectionReset ||
            error == platform::kErrInterrupted)
            continue;
        // Would-block is the only error left that means simply nothing has arrived yet.
        if (error != platform::kErrWouldBlock) return UdpExchangeResult::ReceiveFailed;
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        platform::Readiness readiness;
        // The extra millisecond keeps a remainder under 1 ms, truncated to 0, from turning into a
        // zero-time wait that spins; the wait's outcome is ignored because the loop checks the
        // time and reads again.
        platform::WaitReadable(s, static_cast<int>(remaining) + 1, &readiness);
    }
    // Reached when the time ran out, whether or not anything arrived.
    return UdpExchangeResult::Done;
}
