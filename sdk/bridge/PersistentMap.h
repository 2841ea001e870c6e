// An ordered map whose copies share their structure: copying one is a pointer
// copy, and a change builds only the path to the changed key (a treap with
// path copying), leaving every earlier copy as it was. The storage publishes
// such a map by pointer so that a change costs the host O(log n) whatever the
// map's size, while a reader walks the copy it took without any lock.
#ifndef CASHVIGIL_PERSISTENT_MAP_H
#define CASHVIGIL_PERSISTENT_MAP_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

// Nodes are immutable once made and shared between copies; their reference
// counts are the standard library's atomic ones, so copies may live on
// different threads. One copy is changed by one thread at a time.
template <typename Key, typename Value, typename Less = std::less<Key>>
class PersistentMap {
public:
    PersistentMap() = default;

    bool Empty() const { return !m_root; }
    std::size_t Size() const { return m_root ? m_root->size : 0; }

    // Null when `key` is not held; valid while this copy is unchanged.
    const Value* Find(const Key& key) const
    {
        const Node* node = m_root.get();
        while (node != nullptr) {
            if (Less()(key, node->key)) {
                node = node->left.get();
            } else if (Less()(node->key, key)) {
                node = node->right.get();
            } else {
                return &node->value;
            }
        }
        return nullptr;
    }

    // Adds `key` or replaces its value. Strong guarantee: an exception (no
    // memory) leaves the map as it was.
    void Set(const Key& key, Value value)
    {
        if (Find(key) != nullptr) {
            m_root = Replace(m_root, key, value);
        } else {
            auto fresh = std::make_shared<const Node>(key, std::move(value), NextPriority(), nullptr, nullptr);
            m_root = Insert(m_root, std::move(fresh));
        }
    }

    // Erases `key`; false when it was not held. Strong guarantee.
    bool Erase(const Key& key)
    {
        if (Find(key) == nullptr) {
            return false;
        }
        m_root = Remove(m_root, key);
        return true;
    }

    // Calls visit(key, value) for every entry in key order.
    template <typename Visit>
    void ForEach(Visit&& visit) const
    {
        Walk(m_root.get(), visit);
    }

private:
    struct Node;
    using Link = std::shared_ptr<const Node>;

    struct Node {
        Node(Key k, Value v, std::uint64_t p, Link l, Link r)
            : key(std::move(k)),
              value(std::move(v)),
              priority(p),
              size(1 + (l ? l->size : 0) + (r ? r->size : 0)),
              left(std::move(l)),
              right(std::move(r))
        {
        }
        const Key key;
        const Value value;
        const std::uint64_t priority;  // a heap over these keeps the tree's depth O(log n) expected
        const std::size_t size;        // of the subtree
        const Link left;
        const Link right;
    };

    // A pseudo-random sequence shared by all maps of this type (a mixed
    // counter): priorities independent of the keys and of their order of
    // arrival, so keys added in order (creation numbers) still make a
    // balanced tree.
    static std::uint64_t NextPriority()
    {
        static std::atomic<std::uint64_t> counter{0x2545F4914F6CDD1DULL};
        std::uint64_t z = counter.fetch_add(0x9E3779B97F4A7C15ULL, std::memory_order_relaxed);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    static Link With(const Node& node, Link left, Link right)
    {
        return std::make_shared<const Node>(node.key, node.value, node.priority, std::move(left), std::move(right));
    }

    static Link Replace(const Link& node, const Key& key, Value& value)
    {
        if (Less()(key, node->key)) {
            return With(*node, Replace(node->left, key, value), node->right);
        }
        if (Less()(node->key, key)) {
            return With(*node, node->left, Replace(node->right, key, value));
        }
        return std::make_shared<const Node>(node->key, std::move(value), node->priority, node->left, node->right);
    }

    // The keys below `key` and those above it (`key` is not held).
    static std::pair<Link, Link> Split(const Link& node, const Key& key)
    {
        if (!node) {
            return {};
        }
        if (Less()(node->key, key)) {
            auto [below, above] = Split(node->right, key);
            return {With(*node, node->left, std::move(below)), std::move(above)};
        }
        auto [below, above] = Split(node->left, key);
        return {std::move(below), With(*node, std::move(above), node->right)};
    }

    static Link Insert(const Link& node, Link fresh)
    {
        if (!node) {
            return fresh;
        }
        if (fresh->priority > node->priority) {
            auto [below, above] = Split(node, fresh->key);
            return With(*fresh, std::move(below), std::move(above));
        }
        if (Less()(fresh->key, node->key)) {
            return With(*node, Insert(node->left, std::move(fresh)), node->right);
        }
        return With(*node, node->left, Insert(node->right, std::move(fresh)));
    }

    // Every key of `low` is below every key of `high`.
    static Link Merge(const Link& low, const Link& high)
    {
        if (!low) {
            return high;
        }
        if (!high) {
            return low;
        }
        if (low->priority > high->priority) {
            return With(*low, low->left, Merge(low->right, high));
        }
        return With(*high, Merge(low, high->left), high->right);
    }

    // `key` is held below `node`.
    static Link Remove(const Link& node, const Key& key)
    {
        if (Less()(key, node->key)) {
            return With(*node, Remove(node->left, key), node->right);
        }
        if (Less()(node->key, key)) {
            return With(*node, node->left, Remove(node->right, key));
        }
        return Merge(node->left, node->right);
    }

    template <typename Visit>
    static void Walk(const Node* node, Visit& visit)
    {
        while (node != nullptr) {
            Walk(node->left.get(), visit);
            visit(node->key, node->value);
            node = node->right.get();  // a loop for the right side: the recursion is as deep as the left spines
        }
    }

    Link m_root;
};

#endif  // CASHVIGIL_PERSISTENT_MAP_H
