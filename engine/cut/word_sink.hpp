// Where a cut puts its words: one call per word, in order. A caller that
// builds its own result (the C interface's records, the search cut's
// sub-words) takes the words as they come instead of from a list of views
// made first. One indirect call per word.
#pragma once

#include <string_view>
#include <type_traits>
#include <vector>

namespace morvik {

struct BlockWords;

template <class Item>
class Sink {
    // A word (a view: two registers) is passed by value, so that no copy of
    // it goes through memory on its way to the consumer; larger items by
    // reference.
    using Arg = std::conditional_t<sizeof(Item) <= 16 && std::is_trivially_copyable_v<Item>, Item, const Item&>;

public:
    // Forwards every item to `consume(item)`; `consume` must outlive the sink.
    // A consumer with a member enter_block(words) also hears what the
    // route search learnt of each block the precise cut walks.
    template <class Consume>
    explicit Sink(Consume& consume)
        : target_(&consume), forward_([](void* target, Arg item) {
              (*static_cast<Consume*>(target))(item);
          }) {
        if constexpr (requires(Consume& c, const BlockWords& w) { c.enter_block(w); }) {
            enter_block_ = [](void* target, const BlockWords& words) {
                static_cast<Consume*>(target)->enter_block(words);
            };
        }
    }

    void push_back(Arg item) { forward_(target_, item); }

    // What the route search learnt of the block whose words come next: it
    // knows every dictionary word that starts in the block, so a consumer
    // that asks which of those words, or which pieces of them, are
    // dictionary words reads the answer there instead of walking the trie
    // again. Valid until the block's last word has been pushed; words
    // outside the block say nothing about it.
    void enter_block(const BlockWords& words) {
        if (enter_block_) enter_block_(target_, words);
    }
    // Whether the consumer reads the blocks, so that a cut that can do
    // without keeping what it learnt keeps it only then.
    bool reads_blocks() const { return enter_block_ != nullptr; }

private:
    void* target_;
    void (*forward_)(void*, Arg);
    void (*enter_block_)(void*, const BlockWords&) = nullptr;
};

using WordSink = Sink<std::string_view>;

// A consumer that appends to a vector.
template <class Item>
struct AppendTo {
    std::vector<Item>& items;
    void operator()(const Item& item) { items.push_back(item); }
};

}  // namespace morvik
