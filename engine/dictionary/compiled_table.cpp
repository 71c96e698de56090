// The process-wide table of open compiled files.
#include "engine/dictionary/compiled_table.hpp"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace morvik {

namespace {

Error invalid(const std::string& what) { return Error::io(IoError::invalid_data("compiled dictionary: " + what)); }

}  // namespace

std::variant<std::shared_ptr<const CheckedFile>, Error> check_compiled(std::shared_ptr<const CompiledFile> file) {
    std::string error;
    std::optional<compiled::Contents> contents = compiled::read(file->bytes(), error);
    if (!contents) return invalid(error);
    std::optional<DoubleArrayTrie> trie = DoubleArrayTrie::view_image(contents->trie_image, error);
    if (!trie) return invalid("the trie section: " + error);
    return std::make_shared<const CheckedFile>(CheckedFile{std::move(file), *contents, std::move(*trie)});
}

namespace compiled_table {
namespace {

using Entry = std::shared_ptr<const CheckedFile>;

// One file of the table. Segmenters hold the entry; the table holds it too
// while it is one of the kKept most recently opened.
struct Slot {
    OpenFile::Key key;
    std::weak_ptr<const CheckedFile> entry;
    Entry kept;
};

#ifdef _WIN32
// std::mutex of MinGW's threads cannot be constant-initialised; a slim
// reader-writer lock can.
class TableLock {
public:
    void lock() { AcquireSRWLockExclusive(&lock_); }
    void unlock() { ReleaseSRWLockExclusive(&lock_); }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};
#else
using TableLock = std::mutex;
#endif

struct Table {
    TableLock mutex;
    std::vector<Slot> slots;  // the most recently opened first
};

// Constant-initialised, so that it is there before any constructor of the
// library runs; destroyed when the library is unloaded.
constinit Table table;

#ifndef _WIN32
// A child must not inherit the lock held by a thread it does not have.
const int fork_handlers = pthread_atfork([] { table.mutex.lock(); }, [] { table.mutex.unlock(); },
                                         [] { table.mutex.unlock(); });
#endif

// Moves slot `at` to the front and keeps the first kKept slots mapped.
// Entries let go of are moved to `released`, to be destroyed (unmapped)
// once the lock is no longer held. The caller holds the lock.
void touch(std::size_t at, std::vector<Entry>& released) {
    std::vector<Slot>& slots = table.slots;
    if (at != 0) {
        Slot moved = std::move(slots[at]);
        slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(at));
        slots.insert(slots.begin(), std::move(moved));
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        Slot& slot = slots[i];
        if (out < kKept) {
            if (!slot.kept) slot.kept = slot.entry.lock();
        } else if (slot.kept) {
            released.push_back(std::move(slot.kept));
            slot.kept.reset();
        }
        // A slot neither kept nor in use is dropped; one in use stays, so
        // that its file is found while any segmenter views it.
        if (!slot.kept && slot.entry.expired()) continue;
        if (out != i) slots[out] = std::move(slot);
        ++out;
    }
    slots.resize(out);
}

// The live entry of `key`, made the most recent; nullptr when there is
// none. The caller holds the lock.
Entry find(const OpenFile::Key& key, std::vector<Entry>& released) {
    for (std::size_t i = 0; i < table.slots.size(); ++i) {
        if (table.slots[i].key != key) continue;
        Entry entry = table.slots[i].entry.lock();
        if (!entry) return nullptr;
        touch(i, released);
        return entry;
    }
    return nullptr;
}

}  // namespace

Opened open(const std::string& utf8_path) {
    IoError io;
    std::optional<OpenFile> file = OpenFile::open(utf8_path, io);
    if (!file) return io;
    if (!file->key()) {
        auto bytes = CompiledFile::of(*file, io);
        if (!bytes) return io;
        auto checked = check_compiled(std::move(bytes));
        if (auto* error = std::get_if<Error>(&checked)) return std::move(*error);
        return std::get<Entry>(std::move(checked));
    }
    const OpenFile::Key key = *file->key();
    // Declared before the lock, so destroyed after it is given back.
    std::vector<Entry> released;
    {
        const std::lock_guard lock(table.mutex);
        if (Entry held = find(key, released)) return held;
    }
    // Mapped and checked without the lock: two threads that open a new
    // file at once both check it, and the first to be done enters it.
    auto bytes = CompiledFile::of(*file, io);
    if (!bytes) return io;
    file.reset();
    auto checked = check_compiled(std::move(bytes));
    if (auto* error = std::get_if<Error>(&checked)) return std::move(*error);
    Entry entry = std::get<Entry>(std::move(checked));
    const std::lock_guard lock(table.mutex);
    if (Entry held = find(key, released)) {
        released.push_back(std::move(entry));
        return held;
    }
    // A slot of the same key whose entry is gone: its file was let go of.
    std::erase_if(table.slots, [&](const Slot& slot) { return slot.key == key; });
    table.slots.insert(table.slots.begin(), Slot{key, entry, entry});
    touch(0, released);
    return entry;
}

std::size_t mapped_count() {
    const std::lock_guard lock(table.mutex);
    std::size_t count = 0;
    for (const Slot& slot : table.slots) count += !slot.entry.expired();
    return count;
}

}  // namespace compiled_table
}  // namespace morvik
