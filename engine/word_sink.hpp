// Where a cut puts its words: one call per word, in order. A caller that
// builds its own result (the C interface's records, the search cut's
// sub-words) takes the words as they come instead of from a list of views
// made first. One indirect call per word.
#pragma once

#include <string_view>
#include <vector>

namespace morvik {

template <class Item>
class Sink {
public:
    // Forwards every item to `consume(item)`; `consume` must outlive the sink.
    template <class Consume>
    explicit Sink(Consume& consume)
        : target_(&consume), forward_([](void* target, const Item& item) {
              (*static_cast<Consume*>(target))(item);
          }) {}

    void push_back(const Item& item) { forward_(target_, item); }

private:
    void* target_;
    void (*forward_)(void*, const Item&);
};

using WordSink = Sink<std::string_view>;

// A consumer that appends to a vector.
template <class Item>
struct AppendTo {
    std::vector<Item>& items;
    void operator()(const Item& item) { items.push_back(item); }
};

}  // namespace morvik
