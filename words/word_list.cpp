/*
 * Keeps a sorted list of words in which equal words are stored once with a number of copies, yet
 * are indexed as if each copy were an item of its own. TWordList checks ranges, keeps the selected
 * index and tells the observer; Tree stores the entries and finds them by index or by text.
 * Changes go in two steps: whatever may fail for lack of memory is done first, then the observer's
 * "before" call, the change itself and the "after" call. Bulk additions build a second tree and
 * swap it in. Texts live in the pool, which the entries refer to.
 */
#include "word_list.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "collation.h"
#include "text_repair.h"

namespace contaparole {

namespace {

// Nodes refer to each other by their index in nodes_, not by pointer, so the links survive a
// reallocation of that vector; this value marks a missing child or an empty tree.
constexpr std::uint32_t kNil = UINT32_MAX;
// Entries per chunk when a list is built; a chunk splits above twice that.
constexpr std::size_t kChunk = 128;

// Takes 64 bits so that a sum can be tested before it is narrowed: item indexes and Count() are
// int, and every addition passes here first.
void checkItemCount(std::uint64_t items) {
  if (items > static_cast<std::uint64_t>(INT_MAX))
    throw std::length_error("A list holds at most 2147483647 words");
}

}  // namespace

// A treap whose nodes are chunks: runs of consecutive entries in text order.
// Each node knows the items (copies) and chunks of its subtree, so a node is
// found by item index or by text in O(log chunks), and split/merge by chunk
// position keep it balanced whatever order the texts arrive in.
class TWordList::Tree {
 public:
  explicit Tree(const TTextPool& pool) : pool_(pool) {}

  std::uint64_t Items() const { return root_ == kNil ? 0 : nodes_[root_].subtreeItems; }

  // Where item `index` lies: its chunk's node and position, and the entry
  // within the chunk together with the items before that entry.
  struct Place {
    std::uint32_t node, chunkPosition;
    std::size_t entry;
    std::uint64_t itemsBefore;
  };

  // Needs index < Items(), since the descent has no check for a missing child. In a first chunk
  // with copies 2, 3, 1, index 4 passes the first entry (4 >= 2) and stops at the second (4 < 5),
  // giving entry 1 with itemsBefore 2.
  Place Locate(std::uint64_t index) const {
    std::uint32_t t = root_, chunksBefore = 0;
    std::uint64_t itemsBefore = 0;
    for (;;) {
      const Node& n = nodes_[t];
      const std::uint64_t leftItems = items(n.left);
      if (index < itemsBefore + leftItems) {
        t = n.left;
      } else if (index < itemsBefore + leftItems + n.items) {
        itemsBefore += leftItems;
        chunksBefore += chunks(n.left);
        std::size_t e = 0;
        while (index >= itemsBefore + n.entries[e].copies) itemsBefore += n.entries[e++].copies;
        return {t, chunksBefore, e, itemsBefore};
      } else {
        itemsBefore += leftItems + n.items;
        chunksBefore += chunks(n.left) + 1;
        t = n.right;
      }
    }
  }

  const TWordEntry& EntryAt(std::uint64_t index) const {
    const Place place = Locate(index);
    return nodes_[place.node].entries[place.entry];
  }

  // The chunk where `text` is or belongs, and where in it.  `found` tells
  // whether the entry holds `text`.
  Place Find(TItemText text, bool& found) const {
    // Needs a tree that is not empty; IndexForNew and PrepareInsert test root_ before they call.
    std::uint32_t t = root_, chunksBefore = 0;
    std::uint64_t itemsBefore = 0;
    for (;;) {
      const Node& n = nodes_[t];
      // Without a left child, a text smaller than the whole chunk still belongs here, at entry 0.
      // Likewise, without a right child, a larger one stays and gets the position past the last
      // entry, so `entry` may equal entries.size() when `found` is false.
      if (n.left != kNil && pool_.Compare(text, n.entries.front().Item()) < 0) {
        t = n.left;
        continue;
      }
      if (n.right != kNil && pool_.Compare(text, n.entries.back().Item()) > 0) {
        itemsBefore += items(n.left) + n.items;
        chunksBefore += chunks(n.left) + 1;
        t = n.right;
        continue;
      }
      itemsBefore += items(n.left);
      chunksBefore += chunks(n.left);
      const auto it = std::lower_bound(
          n.entries.begin(), n.entries.end(), text,
          [&](const TWordEntry& e, TItemText x) { return pool_.Compare(e.Item(), x) < 0; });
      for (auto e = n.entries.begin(); e != it; ++e) itemsBefore += e->copies;
      found = it != n.entries.end() && it->Item() == text;
      return {t, chunksBefore, static_cast<std::size_t>(it - n.entries.begin()), itemsBefore};
    }
  }

  // How many items lie in the entries for which `before` holds; they must
  // be a prefix of the list.
  template <class Before>
  std::uint64_t ItemsBefore(Before&& before) const {
    // The first and last entry of a chunk decide for the whole of it: first not before, go left;
    // last before, count the chunk and go right. Only the one chunk that holds the boundary is
    // walked entry by entry.
    std::uint64_t itemsBefore = 0;
    for (std::uint32_t t = root_; t != kNil;) {
      const Node& n = nodes_[t];
      if (!before(n.entries.front())) {
        t = n.left;
        continue;
      }
      itemsBefore += items(n.left);
      if (before(n.entries.back())) {
        itemsBefore += n.items;
        t = n.right;
        continue;
      }
      for (const TWordEntry& e : n.entries) {
        if (!before(e)) break;
        itemsBefore += e.copies;
      }
      break;
    }
    return itemsBefore;
  }

  // The index a new copy of `text` gets: after the copies already present.
  std::uint64_t IndexForNew(TItemText text) const {
    if (root_ == kNil) return 0;
    bool found = false;
    const Place place = Find(text, found);
    return place.itemsBefore + (found ? nodes_[place.node].entries[place.entry].copies : 0);
  }

  // What an insert needs, allocated before anything changes so that the
  // insert itself cannot fail.
  struct InsertRoom {
    // Stays valid only while the tree is unchanged between PrepareInsert and Insert.
    Place place{};
    bool found = false;
    std::vector<TWordEntry> upper;  // the new chunk, when one is needed
  };

  InsertRoom PrepareInsert(TItemText text) {
    InsertRoom room;
    if (root_ == kNil) {
      room.upper.reserve(1);
      reserveNode();
      return room;
    }
    room.place = Find(text, room.found);
    std::vector<TWordEntry>& target = nodes_[room.place.node].entries;
    if (room.found) return room;
    // Reserving here keeps the insertion into the chunk from reallocating later, inside a noexcept
    // method. Doubling keeps the cost of repeated growth low.
    if (target.size() == target.capacity()) target.reserve(target.size() * 2);
    // A chunk of 256 entries that gets one more is split: the upper part then takes 256 + 1 - 128
    // = 129 entries, and a node for it must be at hand as well.
    if (target.size() + 1 > 2 * kChunk) {
      room.upper.reserve(target.size() + 1 - kChunk);
      reserveNode();
    }
    return room;
  }

  void Insert(TItemText text, InsertRoom&& room) noexcept {
    const TWordEntry entry{text.text, 1, text.count};
    if (root_ == kNil) {
      room.upper.push_back(entry);
      root_ = newNode(std::move(room.upper));
      return;
    }
    const Place& place = room.place;
    std::uint32_t left, middle, right;
    // The chunk is isolated as a tree of its own, so that only its node needs changing by hand;
    // the merges on the way back renew the totals above it.
    cut(place.chunkPosition, left, middle, right);
    Node& n = nodes_[middle];
    if (room.found) {
      ++n.entries[place.entry].copies;
    } else {
      n.entries.insert(n.entries.begin() + static_cast<std::ptrdiff_t>(place.entry), entry);
    }
    ++n.items;
    pull(middle);
    if (n.entries.size() > 2 * kChunk) {
      // The lower 128 entries stay and the rest move into the reserved vector. The totals of the
      // shortened chunk are recounted before the merge, which relies on them.
      room.upper.assign(n.entries.begin() + kChunk, n.entries.end());
      n.entries.resize(kChunk);
      recount(middle);
      // The reference n must not be used after a call that may add a node unless room was
      // reserved; reserveNode in PrepareInsert saw to that.
      const std::uint32_t second = newNode(std::move(room.upper));
      middle = merge(middle, second);
    }
    root_ = merge(merge(left, middle), right);
  }

  // Room for a node that EraseAt may free.
  void PrepareErase() {
    if (free_.size() == free_.capacity()) free_.reserve(free_.size() * 2 + 1);
  }

  // Call PrepareErase first: the push into free_ must not allocate here. Removes one copy, and the
  // entry itself only with its last copy.
  void EraseAt(std::uint64_t index) noexcept {
    const Place place = Locate(index);
    std::uint32_t left, middle, right;
    cut(place.chunkPosition, left, middle, right);
    Node& n = nodes_[middle];
    if (--n.entries[place.entry].copies == 0)
      n.entries.erase(n.entries.begin() + static_cast<std::ptrdiff_t>(place.entry));
    --n.items;
    // An emptied chunk leaves the tree, because Find and ItemsBefore read the first and last entry
    // of every chunk they meet. Its memory is released and its slot kept for newNode. Chunks that
    // merely become small are not joined with their neighbours.
    if (n.entries.empty()) {
      std::vector<TWordEntry>().swap(n.entries);
      free_.push_back(middle);
      middle = kNil;
    } else {
      pull(middle);
    }
    root_ = merge(merge(left, middle), right);
  }

  // Visits the chunks in order.
  template <class Visit>
  void ForEachChunk(Visit&& visit) const {
    // An explicit stack holds the nodes whose left side is being visited. It allocates, so this
    // may throw, and `visit` must not change the tree.
    std::vector<std::uint32_t> stack;
    for (std::uint32_t t = root_; t != kNil || !stack.empty();) {
      if (t != kNil) {
        stack.push_back(t);
        t = nodes_[t].left;
      } else {
        t = stack.back();
        stack.pop_back();
        visit(nodes_[t].entries);
        t = nodes_[t].right;
      }
    }
  }

  std::size_t Distinct() const {
    std::size_t n = 0;
    ForEachChunk([&](const std::vector<TWordEntry>& chunk) { n += chunk.size(); });
    return n;
  }

  // Fills an empty tree with `entries` (ascending, distinct texts).
  void Build(const std::vector<TWordEntry>& entries) {
    // Rounds up: 300 entries make (300 + 127) / 128 = 3 chunks, of 128, 128 and 44 entries.
    nodes_.reserve((entries.size() + kChunk - 1) / kChunk);
    // Cartesian tree over random priorities, built left to right in O(chunks).
    std::vector<std::uint32_t> spine;
    for (std::size_t from = 0; from < entries.size(); from += kChunk) {
      const std::size_t to = std::min(entries.size(), from + kChunk);
      const std::uint32_t x = newNode(std::vector<TWordEntry>(entries.begin() + from, entries.begin() + to));
      std::uint32_t last = kNil;
      // The spine is the path of right children from the root, with priorities that do not rise
      // downwards. Nodes of lower priority than the new one come off it, and the last one taken
      // off, the highest of them, becomes its left child since all their texts come earlier.
      while (!spine.empty() && nodes_[spine.back()].priority < nodes_[x].priority) {
        last = spine.back();
        spine.pop_back();
      }
      nodes_[x].left = last;
      if (!spine.empty()) nodes_[spine.back()].right = x;
      spine.push_back(x);
    }
    if (!spine.empty()) root_ = spine.front();
    // newNode counted each chunk while it had no children, so the subtree totals are right only
    // after this pass.
    pullAll(postOrder());
  }

  // The order in which KeepOneCopyEach recounts, made before it starts.
  std::vector<std::uint32_t> RecountOrder() const { return postOrder(); }

  // `order` must come from RecountOrder on this same tree; dropping copies changes no links, so it
  // still fits. Freed slots are walked too, but they have no entries and come out with 0 items.
  void KeepOneCopyEach(const std::vector<std::uint32_t>& order) noexcept {
    for (Node& n : nodes_) {
      for (TWordEntry& e : n.entries) e.copies = 1;
      n.items = n.entries.size();
    }
    pullAll(order);
  }

  void Clear() noexcept {
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<Node>().swap(nodes_);
    std::vector<std::uint32_t>().swap(free_);
    root_ = kNil;
  }

 private:
  struct Node {
    std::vector<TWordEntry> entries;
    std::uint64_t items = 0;         // copies in this chunk
    std::uint64_t subtreeItems = 0;  // copies in this subtree
    std::uint32_t subtreeChunks = 1;
    std::uint32_t left = kNil, right = kNil;
    std::uint32_t priority = 0;
  };

  // A free slot or spare capacity is enough for one newNode call, which then does not reallocate
  // nodes_.
  void reserveNode() {
    if (free_.empty() && nodes_.size() == nodes_.capacity()) nodes_.reserve(nodes_.size() * 2 + 1);
  }

  std::uint64_t items(std::uint32_t t) const { return t == kNil ? 0 : nodes_[t].subtreeItems; }
  std::uint32_t chunks(std::uint32_t t) const { return t == kNil ? 0 : nodes_[t].subtreeChunks; }

  // Both children must already have correct totals, hence the bottom-up order wherever several
  // nodes change.
  void pull(std::uint32_t t) {
    Node& n = nodes_[t];
    n.subtreeItems = n.items + items(n.left) + items(n.right);
    n.subtreeChunks = 1 + chunks(n.left) + chunks(n.right);
  }

  void recount(std::uint32_t t) {
    Node& n = nodes_[t];
    n.items = 0;
    for (const TWordEntry& e : n.entries) n.items += e.copies;
    pull(t);
  }

  // The nodes with every child after its parent.
  std::vector<std::uint32_t> postOrder() const {
    std::vector<std::uint32_t> order;
    order.reserve(nodes_.size());
    if (root_ != kNil) order.push_back(root_);
    // The result serves as its own queue: each node read appends its children, so parents come
    // first and pullAll walks it backwards.
    for (std::size_t i = 0; i < order.size(); ++i) {
      const Node& n = nodes_[order[i]];
      if (n.left != kNil) order.push_back(n.left);
      if (n.right != kNil) order.push_back(n.right);
    }
    return order;
  }

  // Recomputes every subtree total, children before parents.
  void pullAll(const std::vector<std::uint32_t>& order) {
    for (auto it = order.rbegin(); it != order.rend(); ++it) pull(*it);
  }

  // An xorshift generator: its state must not be 0, or it would stay 0 and give every node the
  // same priority. The start value is fixed, so the same calls give the same tree shape.
  std::uint32_t random() {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 7;
    seed_ ^= seed_ << 17;
    return static_cast<std::uint32_t>(seed_ >> 16);
  }

  std::uint32_t newNode(std::vector<TWordEntry> entries) {
    Node n;
    n.entries = std::move(entries);
    n.priority = random();
    std::uint32_t t;
    if (!free_.empty()) {
      t = free_.back();
      free_.pop_back();
      // The whole node is overwritten, so no child links of the slot's former chunk remain.
      nodes_[t] = std::move(n);
    } else {
      t = static_cast<std::uint32_t>(nodes_.size());
      nodes_.push_back(std::move(n));
    }
    recount(t);
    return t;
  }

  // Splits the tree into the first k chunks and the rest.
  void split(std::uint32_t t, std::uint32_t k, std::uint32_t& left, std::uint32_t& right) {
    if (t == kNil) {
      left = right = kNil;
      return;
    }
    // With 3 chunks on the left and k = 5, the node and its left side go left, and 5 - 3 - 1 = 1
    // more chunk is taken from the right side.
    const std::uint32_t leftChunks = chunks(nodes_[t].left);
    if (k <= leftChunks) {
      std::uint32_t inner;
      split(nodes_[t].left, k, left, inner);
      nodes_[t].left = inner;
      right = t;
    } else {
      std::uint32_t inner;
      split(nodes_[t].right, k - leftChunks - 1, inner, right);
      nodes_[t].right = inner;
      left = t;
    }
    pull(t);
  }

  // All chunks of `a` must come before those of `b` in text order, as nothing is compared here.
  // The root of higher priority stays on top, which keeps the expected depth logarithmic.
  std::uint32_t merge(std::uint32_t a, std::uint32_t b) {
    if (a == kNil) return b;
    if (b == kNil) return a;
    if (nodes_[a].priority > nodes_[b].priority) {
      const std::uint32_t inner = merge(nodes_[a].right, b);
      nodes_[a].right = inner;
      pull(a);
      return a;
    }
    const std::uint32_t inner = merge(a, nodes_[b].left);
    nodes_[b].left = inner;
    pull(b);
    return b;
  }

  // Takes out the chunk at `position`: left, that chunk alone, right.
  void cut(std::uint32_t position, std::uint32_t& left, std::uint32_t& middle, std::uint32_t& right) {
    std::uint32_t rest;
    split(root_, position, left, rest);
    split(rest, 1, middle, right);
    // The tree is in three pieces now; the caller must merge them and set root_ again.
    root_ = kNil;
  }

  const TTextPool& pool_;
  std::vector<Node> nodes_;
  std::vector<std::uint32_t> free_;
  std::uint32_t root_ = kNil;
  std::uint64_t seed_ = 0x9E3779B97F4A7C15ull;
};

// The tree keeps a reference to the pool, so the shared pointer is set first. Lists given the same
// pool share its texts; without one the list makes its own.
TWordList::TWordList(std::shared_ptr<TTextPool> pool)
    : pool_(pool ? std::move(pool) : std::make_shared<TTextPool>()),
      tree_(std::make_unique<Tree>(*pool_)) {}

// Defined here, where Tree is a complete type, as the unique_ptr's deleter needs it.
TWordList::~TWordList() = default;

int TWordList::Count() const { return static_cast<int>(tree_->Items()); }

// Everything that may throw for lack of room comes before BeforeInsert, so the observer is not
// told of an insert that then fails. The observer must not change the list in that call, as `room`
// would no longer fit.
void TWordList::Add(std::string_view word) {
  checkItemCount(tree_->Items() + 1);
  const TItemText text = pool_->InternItem(RepairUtf8(word));
  const int index = static_cast<int>(tree_->IndexForNew(text));
  Tree::InsertRoom room = tree_->PrepareInsert(text);
  if (observer_) observer_->BeforeInsert(index);
  tree_->Insert(text, std::move(room));
  // A new copy goes after its equals: adding "b" to a, b, b gives index 3, so a selection on 2
  // stays, while one on 3 or beyond moves with its word.
  if (selected_ >= index) ++selected_;
  if (observer_) observer_->AfterInsert(index);
}

const TWordEntry& TWordList::EntryAt(int i) const {
  if (i < 0 || i >= Count()) throw std::out_of_range("list index out of bounds");
  return tree_->EntryAt(static_cast<std::uint64_t>(i));
}

std::string TWordList::Items(int i) const { return TextOf(EntryAt(i)); }

// Compares the characters, so `text` need not be in the pool. Returns Count() when every word
// comes before it.
int TWordList::IndexOfFirstNotBefore(std::string_view text) const {
  if (Count() == 0) return 0;
  return static_cast<int>(tree_->ItemsBefore([&](const TWordEntry& e) { return CompareTexts(TextOf(e), text) < 0; }));
}

void TWordList::SetItemIndex(int n) {
  if (n < -1 || n >= Count()) throw std::out_of_range("list index out of bounds");
  if (n == selected_) return;
  selected_ = n;
  if (observer_) observer_->SelectionChanged();
}

void TWordList::DeleteSelected() {
  if (selected_ < 0) return;
  const int index = selected_;
  // May throw, so it runs before the observer hears of the removal.
  tree_->PrepareErase();
  if (observer_) observer_->BeforeRemove(index);
  tree_->EraseAt(static_cast<std::uint64_t>(index));
  selected_ = -1;
  if (observer_) {
    observer_->AfterRemove(index);
    observer_->SelectionChanged();
  }
}

void TWordList::Clear() {
  if (observer_) observer_->BeforeReset();
  // The pool is left alone, as other lists may hold texts in it.
  tree_->Clear();
  selected_ = -1;
  if (observer_) observer_->AfterReset(TResetKind::Cleared, {});
}

TWordList::TPendingAdd::TPendingAdd() = default;
TWordList::TPendingAdd::TPendingAdd(TPendingAdd&&) noexcept = default;
TWordList::TPendingAdd::~TPendingAdd() = default;

// `entries` must be ascending with distinct texts from this list's pool. The list must not change,
// nor its selection, until CommitAdd, which puts the prepared tree in place of the current one.
TWordList::TPendingAdd TWordList::PrepareAdd(const std::vector<TWordEntry>& entries) const {
  TPendingAdd pending;
  if (entries.empty()) return pending;
  std::uint64_t added = 0;
  for (const TWordEntry& e : entries) added += e.copies;
  checkItemCount(tree_->Items() + added);

  // New copies land after equal texts, so only the strictly smaller ones
  // move the selected item down.
  if (selected_ >= 0) {
    const TItemText selectedText = EntryAt(selected_).Item();
    std::uint64_t before = 0;
    for (const TWordEntry& e : entries)
      if (pool_->Compare(e.Item(), selectedText) < 0) before += e.copies;
    // With a, b, b and the second "b" selected (index 2), adding two "a" and one "b" gives a shift
    // of 2: index 4 is again the second "b".
    pending.selectionShift_ = static_cast<int>(before);
  }

  // An empty list is built from the entries as they are; otherwise the two
  // sorted runs are merged first.
  std::vector<TWordEntry> merged;
  if (Count() > 0) {
    merged.reserve(tree_->Distinct() + entries.size());
    auto e = entries.begin();
    tree_->ForEachChunk([&](const std::vector<TWordEntry>& chunk) {
      for (const TWordEntry& p : chunk) {
        while (e != entries.end() && pool_->Compare(e->Item(), p.Item()) < 0) merged.push_back(*e++);
        if (e != entries.end() && e->Item() == p.Item()) {
          // Copies of a text in both runs are added up, so the merged run stays distinct as Build
          // requires.
          merged.push_back({p.text, p.copies + e->copies, p.count});
          ++e;
        } else {
          merged.push_back(p);
        }
      }
    });
    merged.insert(merged.end(), e, entries.end());
  }
  // Built aside, so that a failed allocation leaves the list as it was.
  pending.tree_ = std::make_unique<Tree>(*pool_);
  // `merged` is empty only when the list was, because `entries` is known to hold something.
  pending.tree_->Build(merged.empty() ? entries : merged);
  pending.added_ = entries;
  return pending;
}

void TWordList::AddEntries(const std::vector<TWordEntry>& entries) { CommitAdd(PrepareAdd(entries)); }

void TWordList::CommitAdd(TPendingAdd&& pending) noexcept {
  if (!pending.tree_) return;
  if (observer_) observer_->BeforeReset();
  // The former tree passes to `pending` and is freed with it, after the observer's last call.
  tree_.swap(pending.tree_);
  if (selected_ >= 0) selected_ += pending.selectionShift_;
  if (observer_) observer_->AfterReset(TResetKind::EntriesAdded, pending.added_);
}

int TWordList::KeepOneCopyEach() {
  const int before = Count();
  // Allocates, so it comes before the observer is told; the change after it cannot fail.
  const std::vector<std::uint32_t> order = tree_->RecountOrder();
  if (observer_) observer_->BeforeReset();
  tree_->KeepOneCopyEach(order);
  selected_ = -1;
  if (observer_) observer_->AfterReset(TResetKind::CopiesDropped, {});
  // The number of copies dropped: copies of 2, 3 and 1 are 6 items before and 3 after, so 3.
  return before - Count();
}

std::vector<TWordEntry> TWordList::Entries() const {
  std::vector<TWordEntry> all;
  ForEachEntry([&](const TWordEntry& e) { all.push_back(e); });
  return all;
}

void TWordList::forEachChunk(const std::function<void(const std::vector<TWordEntry>&)>& visit) const {
  tree_->ForEachChunk(visit);
}

}  // namespace contaparole
