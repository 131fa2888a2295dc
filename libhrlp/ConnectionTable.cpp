#include "ConnectionTable.h"

#include <mutex>
#include <pthread.h>
#include <unordered_map>

namespace HRLP {

namespace {

struct Table {
    Table() {
        // A child made by fork() finds the table unlocked and whole, even when
        // another thread of the parent was using it at that moment.
        pthread_atfork([] { Get().Lock.lock(); }, [] { Get().Lock.unlock(); }, [] { Get().Lock.unlock(); });
    }
    static Table& Get() {
        static Table* const Only = new Table; // never destroyed: calls may come during exit
        return *Only;
    }
    std::mutex Lock; // held for a lookup only
    std::unordered_map<const Connection*, std::unique_ptr<ConnectionTable::State>> States;
};

// In a child made by fork() the state's threads do not exist and its lock may
// stay held forever: it is abandoned there, not destroyed.
void Destroy(std::unique_ptr<ConnectionTable::State> Gone) {
    if (Gone && Gone->InForkedChild())
        Gone.release()->AbandonInForkedChild();
}

} // namespace

ConnectionTable::Call::Call(const Connection* Key) {
    Table& T = Table::Get();
    std::lock_guard<std::mutex> Guard(T.Lock);
    const auto Found = T.States.find(Key);
    if (Found != T.States.end() && !Found->second->InForkedChild()) {
        St = Found->second.get();
        St->Enter();
    }
}

ConnectionTable::Call::~Call() {
    if (St)
        St->Leave();
}

void ConnectionTable::Add(const Connection* Key, std::unique_ptr<State> St) {
    std::unique_ptr<State> Old;
    {
        Table& T = Table::Get();
        std::lock_guard<std::mutex> Guard(T.Lock);
        std::unique_ptr<State>& Slot = T.States[Key];
        Old = std::move(Slot);
        Slot = std::move(St);
    }
    Destroy(std::move(Old));
}

void ConnectionTable::Move(const Connection* Key, const Connection* To) {
    std::unique_ptr<State> Old;
    {
        Table& T = Table::Get();
        std::lock_guard<std::mutex> Guard(T.Lock);
        const auto Found = T.States.find(Key);
        std::unique_ptr<State> Taken;
        if (Found != T.States.end()) {
            Taken = std::move(Found->second);
            T.States.erase(Found);
        }
        if (Taken) {
            std::unique_ptr<State>& Slot = T.States[To];
            Old = std::move(Slot);
            Slot = std::move(Taken);
        }
    }
    Destroy(std::move(Old));
}

void ConnectionTable::Remove(const Connection* Key) {
    std::unique_ptr<State> Gone;
    {
        Table& T = Table::Get();
        std::lock_guard<std::mutex> Guard(T.Lock);
        const auto Found = T.States.find(Key);
        if (Found == T.States.end())
            return;
        Gone = std::move(Found->second);
        T.States.erase(Found);
    }
    Destroy(std::move(Gone));
}

} // namespace HRLP
