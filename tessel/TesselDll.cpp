#include "tessel/TesselDll.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace TesselDll {

namespace {

// One installed callable, shared between its HookReport and any Report call
// that is running it.
struct Slot {
    explicit Slot(const HookReport::Callback& cb) : callback(cb) {}

    const HookReport::Callback callback;
    std::mutex mutex;
    std::condition_variable idle;
    std::vector<std::thread::id> callers; // threads inside `callback` now
    bool removed = false;
};

struct Registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<Slot>> slots; // in order of installation
};

// Never destroyed, so that a thread still reporting while the process exits
// does not touch a destroyed registry.
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

// Marks the calling thread as inside the slot's callable for its scope.
class CallScope {
public:
    explicit CallScope(Slot& slot) : m_Slot(slot) {}
    bool Enter() {
        std::lock_guard<std::mutex> lock(m_Slot.mutex);
        if (m_Slot.removed)
            return false;
        m_Slot.callers.push_back(std::this_thread::get_id());
        m_Entered = true;
        return true;
    }
    ~CallScope() {
        if (!m_Entered)
            return;
        std::lock_guard<std::mutex> lock(m_Slot.mutex);
        auto self =
            std::find(m_Slot.callers.begin(), m_Slot.callers.end(), std::this_thread::get_id());
        m_Slot.callers.erase(self);
        m_Slot.idle.notify_all();
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    Slot& m_Slot;
    bool m_Entered = false;
};

} // namespace

struct HookReport::Entry {
    std::shared_ptr<Slot> slot;
};

HookReport::HookReport(const Callback& callback) : m_pEntry(new Entry) {
    try {
        m_pEntry->slot = std::make_shared<Slot>(callback);
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        registry.slots.push_back(m_pEntry->slot);
    } catch (...) {
        delete m_pEntry;
        throw;
    }
}

HookReport::~HookReport() {
    Slot& slot = *m_pEntry->slot;
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        auto& slots = registry.slots;
        slots.erase(std::find(slots.begin(), slots.end(), m_pEntry->slot));
    }
    {
        // Wait for calls on other threads; a call on this thread is the
        // caller of this destructor and must not be waited for.
        std::unique_lock<std::mutex> lock(slot.mutex);
        slot.removed = true;
        const std::thread::id self = std::this_thread::get_id();
        slot.idle.wait(lock, [&] {
            return std::all_of(slot.callers.begin(), slot.callers.end(),
                               [&](std::thread::id id) { return id == self; });
        });
    }
    delete m_pEntry;
}

void Report(HookReport::Level level, const char* text) {
    std::vector<std::shared_ptr<Slot>> snapshot;
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        snapshot = registry.slots;
    }
    for (const std::shared_ptr<Slot>& slot : snapshot) {
        CallScope scope(*slot);
        if (scope.Enter())
            slot->callback(level, text);
    }
}

} // namespace TesselDll
