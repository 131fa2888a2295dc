#include "CallGate.h"
#include "ConnectionState.h"
#include "HRLPTesting.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace HRLP {

namespace {

// The one call a test holds: Armed until a call comes, Holding it until released.
struct Gate {
    enum class Stage { Open, Armed, Holding };
    std::atomic<bool> Armed{false}; // read by every call: the only cost when no test holds calls
    std::mutex Mutex;
    std::condition_variable Changed;
    Stage Now = Stage::Open;

    static Gate& Get() {
        static Gate* const Only = new Gate; // never destroyed: calls may come during exit
        return *Only;
    }
};

} // namespace

void Testing::PassCallGate() {
    Gate& G = Gate::Get();
    if (!G.Armed.load(std::memory_order_relaxed))
        return;
    std::unique_lock<std::mutex> Guard(G.Mutex);
    if (G.Now != Gate::Stage::Armed)
        return;
    G.Armed = false;
    G.Now = Gate::Stage::Holding;
    G.Changed.notify_all();
    G.Changed.wait(Guard, [&] { return G.Now != Gate::Stage::Holding; });
}

void Testing::HoldNextCall() {
    Gate& G = Gate::Get();
    std::lock_guard<std::mutex> Guard(G.Mutex);
    G.Now = Gate::Stage::Armed;
    G.Armed = true;
}

bool Testing::WaitForHeldCall(std::chrono::milliseconds Limit) {
    Gate& G = Gate::Get();
    std::unique_lock<std::mutex> Guard(G.Mutex);
    return G.Changed.wait_for(Guard, Limit, [&] { return G.Now == Gate::Stage::Holding; });
}

void Testing::ReleaseHeldCall() {
    Gate& G = Gate::Get();
    std::lock_guard<std::mutex> Guard(G.Mutex);
    G.Armed = false;
    G.Now = Gate::Stage::Open;
    G.Changed.notify_all();
}

uint16_t Testing::ListeningPort(const Connection& C) {
    const auto* St = ConnectionAccess::Of(C);
    return St ? St->ListeningPort() : 0;
}

int Testing::CallsInside(const Connection& C) {
    const auto* St = ConnectionAccess::Of(C);
    return St ? St->CallsInside() : 0;
}

} // namespace HRLP
