#include "word_list.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <optional>
#include <stdexcept>

#include "collation.h"
#include "stopped.h"
#include "text_repair.h"

namespace contaparole {

namespace {

constexpr std::uint32_t kNil = UINT32_MAX;
// Entries per chunk when a list is built; a chunk splits above twice that.
constexpr std::size_t kChunk = 128;

void checkItemCount(std::uint64_t items) {
  if (items > kMostListItems) ThrowTooManyItems();
}

}  // namespace

void ThrowTooManyItems() { throw std::length_error("A list holds at most 2147483647 words"); }

TParallelFor SerialFor() {
  return [](std::size_t n, const std::function<void(std::size_t)>& body) {
    for (std::size_t i = 0; i < n; ++i) body(i);
  };
}

// A treap whose nodes are chunks: runs of consecutive entries in text order.
// Each node knows the items (copies) and chunks of its subtree, so a node is
// found by item index or by text in O(log chunks), and split/merge by chunk
// position keep it balanced whatever order the texts arrive in.
// A tree is built over one shared array of entries (base_), each chunk a
// range of it, so lists loaded together share their entries and a build costs
// one small node per kChunk entries.  A chunk takes a copy of its range the
// first time it changes (at most 2 * kChunk entries); the base itself is
// never written.  Thinning a tree only marks its base as read with one copy
// each (baseOnce_), so a thinned list still shares its entries.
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
        const TEntryRun entries = run(n);
        for (;; ++e) {
          const std::uint32_t copies = entries[e].copies;
          if (index < itemsBefore + copies) break;
          itemsBefore += copies;
        }
        return {t, chunksBefore, e, itemsBefore};
      } else {
        itemsBefore += leftItems + n.items;
        chunksBefore += chunks(n.left) + 1;
        t = n.right;
      }
    }
  }

  TWordEntry EntryAt(std::uint64_t index) const {
    const Place place = Locate(index);
    return run(place.node)[place.entry];
  }

  // The chunk where `text` is or belongs, and where in it.  `found` tells
  // whether the entry holds `text`.
  Place Find(TItemText text, bool& found) const {
    std::uint32_t t = root_, chunksBefore = 0;
    std::uint64_t itemsBefore = 0;
    for (;;) {
      const Node& n = nodes_[t];
      const TEntryRun entries = run(n);
      if (n.left != kNil && CompareItems(pool_, text, entries[0].Item()) < 0) {
        t = n.left;
        continue;
      }
      if (n.right != kNil && CompareItems(pool_, text, entries[entries.size() - 1].Item()) > 0) {
        itemsBefore += items(n.left) + n.items;
        chunksBefore += chunks(n.left) + 1;
        t = n.right;
        continue;
      }
      itemsBefore += items(n.left);
      chunksBefore += chunks(n.left);
      std::size_t low = 0, high = entries.size();  // the first entry not before text
      while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (CompareItems(pool_, entries[mid].Item(), text) < 0) {
          low = mid + 1;
        } else {
          high = mid;
        }
      }
      for (std::size_t e = 0; e < low; ++e) itemsBefore += entries[e].copies;
      found = low < entries.size() && entries[low].Item() == text;
      return {t, chunksBefore, low, itemsBefore};
    }
  }

  // How many items lie in the entries for which `before` holds; they must
  // be a prefix of the list.
  template <class Before>
  std::uint64_t ItemsBefore(Before&& before) const {
    std::uint64_t itemsBefore = 0;
    for (std::uint32_t t = root_; t != kNil;) {
      const Node& n = nodes_[t];
      const TEntryRun entries = run(n);
      if (!before(entries[0])) {
        t = n.left;
        continue;
      }
      itemsBefore += items(n.left);
      if (before(entries[entries.size() - 1])) {
        itemsBefore += n.items;
        t = n.right;
        continue;
      }
      for (std::size_t i = 0; i < entries.size(); ++i) {
        const TWordEntry e = entries[i];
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
    return place.itemsBefore + (found ? run(place.node)[place.entry].copies : 0);
  }

  // What an insert needs, allocated before anything changes so that the
  // insert itself cannot fail.
  struct InsertRoom {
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
    std::vector<TWordEntry>& target = own(room.place.node);
    if (room.found) return room;
    if (target.size() == target.capacity()) target.reserve(target.size() * 2);
    if (target.size() + 1 > 2 * kChunk) {
      room.upper.reserve(target.size() + 1 - kChunk);
      reserveNode();
    }
    return room;
  }

  void Insert(TItemText text, InsertRoom&& room) noexcept {
    const TWordEntry entry{text.text, 1, text.number};
    if (root_ == kNil) {
      room.upper.push_back(entry);
      root_ = newNode(std::move(room.upper));
      return;
    }
    const Place& place = room.place;
    std::uint32_t left, middle, right;
    cut(place.chunkPosition, left, middle, right);
    Node& n = nodes_[middle];
    if (room.found) {
      ++n.own[place.entry].copies;
    } else {
      n.own.insert(n.own.begin() + static_cast<std::ptrdiff_t>(place.entry), entry);
    }
    ++n.items;
    pull(middle);
    if (n.own.size() > 2 * kChunk) {
      room.upper.assign(n.own.begin() + kChunk, n.own.end());
      n.own.resize(kChunk);
      recount(middle);
      const std::uint32_t second = newNode(std::move(room.upper));
      middle = merge(middle, second);
    }
    root_ = merge(merge(left, middle), right);
  }

  // Room for a node that EraseAt may free, and the chunk of item `index`
  // made its own.
  void PrepareErase(std::uint64_t index) {
    own(Locate(index).node);
    if (free_.size() == free_.capacity()) free_.reserve(free_.size() * 2 + 1);
  }

  void EraseAt(std::uint64_t index) noexcept {
    const Place place = Locate(index);
    std::uint32_t left, middle, right;
    cut(place.chunkPosition, left, middle, right);
    Node& n = nodes_[middle];
    if (--n.own[place.entry].copies == 0)
      n.own.erase(n.own.begin() + static_cast<std::ptrdiff_t>(place.entry));
    --n.items;
    if (n.own.empty()) {
      std::vector<TWordEntry>().swap(n.own);
      free_.push_back(middle);
      middle = kNil;
    } else {
      pull(middle);
    }
    root_ = merge(merge(left, middle), right);
  }

  // See TWordList::InvariantViolation.
  std::string Violation() const {
    std::uint64_t visited = 0;
    std::vector<std::uint32_t> stack;
    if (root_ != kNil) stack.push_back(root_);
    while (!stack.empty()) {
      const std::uint32_t t = stack.back();
      stack.pop_back();
      const Node& n = nodes_[t];
      ++visited;
      if (n.size() == 0) return "an empty chunk";
      std::uint64_t copies = 0;
      const TEntryRun entries = run(n);
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].copies == 0) return "an entry without copies";
        copies += entries[i].copies;
      }
      if (copies != n.items) return "a chunk's count is not its entries' copies";
      if (n.subtreeItems != n.items + items(n.left) + items(n.right)) return "a subtree's item count is off";
      if (n.subtreeChunks != 1 + chunks(n.left) + chunks(n.right)) return "a subtree's chunk count is off";
      for (const std::uint32_t child : {n.left, n.right}) {
        if (child == kNil) continue;
        if (nodes_[child].priority > n.priority) return "a child outranks its parent";
        stack.push_back(child);
      }
    }
    if (root_ != kNil && visited != nodes_[root_].subtreeChunks) return "chunks are shared between subtrees";
    std::optional<TWordEntry> previous;
    std::string violation;
    ForEachChunk([&](TEntryRun entries) {
      for (std::size_t i = 0; i < entries.size() && violation.empty(); ++i) {
        if (previous && CompareItems(pool_, previous->Item(), entries[i].Item()) >= 0)
          violation = "entries out of order or repeated";
        previous = entries[i];
      }
    });
    return violation;
  }

  // Visits the chunks in order.
  template <class Visit>
  void ForEachChunk(Visit&& visit) const {
    std::vector<std::uint32_t> stack;
    for (std::uint32_t t = root_; t != kNil || !stack.empty();) {
      if (t != kNil) {
        stack.push_back(t);
        t = nodes_[t].left;
      } else {
        t = stack.back();
        stack.pop_back();
        visit(run(t));
        t = nodes_[t].right;
      }
    }
  }

  std::size_t Distinct() const {
    std::size_t n = 0;
    ForEachChunk([&](TEntryRun entries) { n += entries.size(); });
    return n;
  }

  // Fills an empty tree with `entries` (ascending, distinct texts), sharing
  // them.
  void Build(const TSharedEntries& entries) {
    base_ = entries;
    baseOnce_ = false;
    nodes_.reserve((entries->size() + kChunk - 1) / kChunk);
    // Cartesian tree over random priorities, built left to right in O(chunks).
    std::vector<std::uint32_t> spine;
    for (std::size_t from = 0; from < entries->size(); from += kChunk) {
      const std::size_t to = std::min(entries->size(), from + kChunk);
      const std::uint32_t x = newNode(from, static_cast<std::uint32_t>(to - from));
      std::uint32_t last = kNil;
      while (!spine.empty() && nodes_[spine.back()].priority < nodes_[x].priority) {
        last = spine.back();
        spine.pop_back();
      }
      nodes_[x].left = last;
      if (!spine.empty()) nodes_[spine.back()].right = x;
      spine.push_back(x);
    }
    if (!spine.empty()) root_ = spine.front();
    pullAll(postOrder());
  }

  // Thinning in two steps: everything that allocates first, so that a
  // failure changes nothing; then the change, which cannot fail.
  struct Thinning {
    std::vector<std::uint32_t> order;
  };

  Thinning PrepareKeepOneCopyEach() const { return {postOrder()}; }

  void KeepOneCopyEach(Thinning&& thinning) noexcept {
    baseOnce_ = true;
    for (Node& n : nodes_) {
      for (TWordEntry& e : n.own) e.copies = 1;
      n.items = n.size();
    }
    pullAll(thinning.order);
  }

  void Clear() noexcept {
    std::vector<Node>().swap(nodes_);
    std::vector<std::uint32_t>().swap(free_);
    base_.reset();
    baseOnce_ = false;
    root_ = kNil;
  }

 private:
  struct Node {
    // The chunk's entries: a range of the base until the chunk first
    // changes, then its own.
    std::size_t sharedFrom = 0;
    std::uint32_t sharedSize = 0;
    bool owned = false;
    std::vector<TWordEntry> own;
    std::size_t size() const { return owned ? own.size() : sharedSize; }
    std::uint64_t items = 0;         // copies in this chunk
    std::uint64_t subtreeItems = 0;  // copies in this subtree
    std::uint32_t subtreeChunks = 1;
    std::uint32_t left = kNil, right = kNil;
    std::uint32_t priority = 0;
  };

  TEntryRun run(const Node& n) const {
    return n.owned ? TEntryRun(n.own.data(), n.own.size()) : base_->Run(n.sharedFrom, n.sharedSize, baseOnce_);
  }
  TEntryRun run(std::uint32_t t) const { return run(nodes_[t]); }

  void reserveNode() {
    if (free_.empty() && nodes_.size() == nodes_.capacity()) nodes_.reserve(nodes_.size() * 2 + 1);
  }

  std::uint64_t items(std::uint32_t t) const { return t == kNil ? 0 : nodes_[t].subtreeItems; }
  std::uint32_t chunks(std::uint32_t t) const { return t == kNil ? 0 : nodes_[t].subtreeChunks; }

  void pull(std::uint32_t t) {
    Node& n = nodes_[t];
    n.subtreeItems = n.items + items(n.left) + items(n.right);
    n.subtreeChunks = 1 + chunks(n.left) + chunks(n.right);
  }

  void recount(std::uint32_t t) {
    Node& n = nodes_[t];
    n.items = 0;
    const TEntryRun entries = run(n);
    for (std::size_t i = 0; i < entries.size(); ++i) n.items += entries[i].copies;
    pull(t);
  }

  // The nodes with every child after its parent.
  std::vector<std::uint32_t> postOrder() const {
    std::vector<std::uint32_t> order;
    order.reserve(nodes_.size());
    if (root_ != kNil) order.push_back(root_);
    for (std::size_t i = 0; i < order.size(); ++i) {
      const Node& n = nodes_[order[i]];
      if (n.left != kNil) order.push_back(n.left);
      if (n.right != kNil) order.push_back(n.right);
    }
    return order;
  }

  // Recomputes every subtree total, children before parents.
  void pullAll(const std::vector<std::uint32_t>& order) noexcept {
    for (auto it = order.rbegin(); it != order.rend(); ++it) pull(*it);
  }

  std::uint32_t random() {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 7;
    seed_ ^= seed_ << 17;
    return static_cast<std::uint32_t>(seed_ >> 16);
  }

  // The entries of a chunk, made its own first if need be (this may fail and
  // changes nothing then).
  std::vector<TWordEntry>& own(std::uint32_t t) {
    Node& n = nodes_[t];
    if (!n.owned) {
      const TEntryRun entries = run(n);
      std::vector<TWordEntry> copy;
      copy.reserve(entries.size() + 1);
      for (std::size_t i = 0; i < entries.size(); ++i) copy.push_back(entries[i]);
      n.own.swap(copy);
      n.owned = true;
      n.sharedFrom = 0;
      n.sharedSize = 0;
    }
    return n.own;
  }

  std::uint32_t newNode(std::size_t sharedFrom, std::uint32_t size) {
    Node n;
    n.sharedFrom = sharedFrom;
    n.sharedSize = size;
    return addNode(std::move(n));
  }

  std::uint32_t newNode(std::vector<TWordEntry> entries) {
    Node n;
    n.owned = true;
    n.own = std::move(entries);
    return addNode(std::move(n));
  }

  std::uint32_t addNode(Node&& n) {
    n.priority = random();
    std::uint32_t t;
    if (!free_.empty()) {
      t = free_.back();
      free_.pop_back();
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
    root_ = kNil;
  }

  const TTextPool& pool_;
  TSharedEntries base_;
  bool baseOnce_ = false;  // the base's entries read as one copy each
  std::vector<Node> nodes_;
  std::vector<std::uint32_t> free_;
  std::uint32_t root_ = kNil;
  std::uint64_t seed_ = 0x9E3779B97F4A7C15ull;
};

TWordList::TWordList(std::shared_ptr<TTextPool> pool)
    : pool_(pool ? std::move(pool) : std::make_shared<TTextPool>()),
      tree_(std::make_unique<Tree>(*pool_)) {}

TWordList::~TWordList() = default;

int TWordList::Count() const { return static_cast<int>(tree_->Items()); }

void TWordList::Add(std::string_view word) {
  checkItemCount(tree_->Items() + 1);
  const TItemText text = InternItem(*pool_, RepairUtf8(word));
  const int index = static_cast<int>(tree_->IndexForNew(text));
  Tree::InsertRoom room = tree_->PrepareInsert(text);
  if (observer_) observer_->BeforeInsert(index);
  tree_->Insert(text, std::move(room));
  const bool selectionMoved = selected_ >= index;
  if (selectionMoved) ++selected_;
  ++contents_;
  if (!observer_) return;
  observer_->AfterInsert(index);
  if (selectionMoved) observer_->SelectionChanged();
}

TWordEntry TWordList::EntryAt(int i) const {
  if (i < 0 || i >= Count()) throw std::out_of_range("list index out of bounds");
  return tree_->EntryAt(static_cast<std::uint64_t>(i));
}

std::string TWordList::Items(int i) const { return TextOf(EntryAt(i)); }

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
  tree_->PrepareErase(static_cast<std::uint64_t>(index));
  dropSelection();
  if (observer_) observer_->BeforeRemove(index);
  tree_->EraseAt(static_cast<std::uint64_t>(index));
  ++contents_;
  if (observer_) observer_->AfterRemove(index);
}

void TWordList::Clear() {
  dropSelection();
  if (observer_) observer_->BeforeReset();
  tree_->Clear();
  ++contents_;
  if (observer_) observer_->AfterReset(TResetKind::Cleared, {}, 0);
}

void TWordList::dropSelection() noexcept {
  if (selected_ < 0) return;
  selected_ = -1;
  if (observer_) observer_->SelectionChanged();
}

TWordList::TPendingAdd::TPendingAdd() = default;
TWordList::TPendingAdd::TPendingAdd(TPendingAdd&&) noexcept = default;
TWordList::TPendingAdd::~TPendingAdd() = default;

TWordList::TPendingAdd TWordList::PrepareAdd(const std::vector<TWordEntry>& entries) const {
  const std::shared_ptr<const TAddPreview> preview = AddPreview();
  TPendingAdd pending = PrepareAdd(std::make_shared<const TEntryArray>(TEntryArray::From(entries)), preview.get());
  // The copy may not outlive this call; the caller's entries do.
  pending.added_ = TEntryRun(entries.data(), entries.size());
  return pending;
}

TWordList::TPendingAdd TWordList::PrepareAdd(const TSharedEntries& entries, const TAddPreview* preview,
                                             const TParallelFor* parallel, std::stop_token stop) const {
  TPendingAdd pending;
  pending.list_ = this;
  pending.contents_ = contents_;
  if (entries->empty()) return pending;
  const TEntryRun adding = entries->Run();
#ifndef NDEBUG
  for (std::size_t i = 1; i < adding.size(); ++i)
    assert(CompareItems(*pool_, adding[i - 1].Item(), adding[i].Item()) < 0 && "entries must be distinct and ascending");
#endif
  std::uint64_t added = 0;
  for (std::size_t i = 0; i < adding.size(); ++i) added += adding[i].copies;
  checkItemCount(tree_->Items() + added);

  // An empty list takes the entries as they are; otherwise the two sorted
  // runs are merged first.
  TSharedEntries base = entries;
  if (Count() > 0) {
    auto merged = std::make_shared<TEntryArray>();
    merged->reserve(tree_->Distinct() + adding.size());
    std::size_t e = 0;
    std::size_t done = 0;
    tree_->ForEachChunk([&](TEntryRun chunk) {
      if (((done += chunk.size()) & 0xFFFF) < chunk.size() && stop.stop_requested()) throw TStopped();
      for (std::size_t i = 0; i < chunk.size(); ++i) {
        const TWordEntry p = chunk[i];
        for (; e < adding.size() && CompareItems(*pool_, adding[e].Item(), p.Item()) < 0; ++e)
          merged->push_back(adding[e]);
        if (e < adding.size() && adding[e].Item() == p.Item()) {
          merged->push_back({p.text, p.copies + adding[e].copies, p.number});
          ++e;
        } else {
          merged->push_back(p);
        }
      }
    });
    for (; e < adding.size(); ++e) merged->push_back(adding[e]);
    base = std::move(merged);
  }
  if (stop.stop_requested()) throw TStopped();
  // Built aside, so that a failed allocation leaves the list as it was.
  pending.tree_ = std::make_unique<Tree>(*pool_);
  pending.tree_->Build(base);
  pending.added_ = adding;
  if (preview) {
    pending.preview_ = preview->Of(adding, *pool_, parallel ? *parallel : SerialFor());
  }
  return pending;
}

void TWordList::AddEntries(const std::vector<TWordEntry>& entries) { CommitAdd(PrepareAdd(entries)); }

void TWordList::AddEntries(const TSharedEntries& entries) {
  const std::shared_ptr<const TAddPreview> preview = AddPreview();
  CommitAdd(PrepareAdd(entries, preview.get()));
}

void TWordList::CommitAdd(TPendingAdd&& pending) noexcept {
  if (!pending.tree_) return;
  assert(pending.list_ == this && pending.contents_ == contents_ && "the list changed since PrepareAdd");
  // New copies land after equal texts, so the selected item moves down by
  // the items added before its text: where its text begins, before and after.
  int selectionShift = 0;
  if (selected_ >= 0) {
    const TItemText selectedText = EntryAt(selected_).Item();
    bool found;
    selectionShift = static_cast<int>(pending.tree_->Find(selectedText, found).itemsBefore -
                                      tree_->Find(selectedText, found).itemsBefore);
  }
  if (observer_) observer_->BeforeReset();
  tree_.swap(pending.tree_);
  const bool selectionMoved = selectionShift != 0;
  if (selectionMoved) selected_ += selectionShift;
  ++contents_;
  if (!observer_) return;
  observer_->AfterReset(TResetKind::EntriesAdded, pending.added_, pending.preview_);
  if (selectionMoved) observer_->SelectionChanged();
}

int TWordList::KeepOneCopyEach() {
  const int before = Count();
  Tree::Thinning thinning = tree_->PrepareKeepOneCopyEach();
  dropSelection();
  if (observer_) observer_->BeforeReset();
  tree_->KeepOneCopyEach(std::move(thinning));
  ++contents_;
  if (observer_) observer_->AfterReset(TResetKind::CopiesDropped, {}, 0);
  return before - Count();
}

std::vector<TWordEntry> TWordList::Entries() const {
  std::vector<TWordEntry> all;
  ForEachEntry([&](const TWordEntry& e) { all.push_back(e); });
  return all;
}

std::string TWordList::InvariantViolation() const {
  if (tree_->Items() > static_cast<std::uint64_t>(INT_MAX)) return "more items than an int counts";
  if (selected_ < -1 || selected_ >= Count()) return "the selection is not an item";
  return tree_->Violation();
}

std::vector<TEntryRun> TWordList::EntryRuns() const {
  std::vector<TEntryRun> runs;
  forEachChunk([&](TEntryRun chunk) {
    if (!chunk.empty()) runs.push_back(chunk);
  });
  return runs;
}

void TWordList::forEachChunk(const std::function<void(TEntryRun)>& visit) const {
  tree_->ForEachChunk(visit);
}

}  // namespace contaparole
