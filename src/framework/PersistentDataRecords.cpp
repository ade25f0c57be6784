#include "framework/PersistentDataRecords.h"

#include "engine/services/ObjectGraph.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>

namespace nrbf = engine::nrbf;

Vector3Serializable::Vector3Serializable(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

engine::Vector3 Vector3Serializable::ToVector3() const { return engine::Vector3(x, y, z); }

QuaternionSerializable::QuaternionSerializable(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

engine::Quaternion QuaternionSerializable::ToQuaternion() const { return engine::Quaternion(w, x, y, z); }

bool AnimalCardData::HasBeenSeen() const { return cardsAmount > 0 || level > 0; }

namespace {

constexpr std::string_view RootClass = "PersistentDataManager+PersistentData";
constexpr std::string_view CardClass = "PersistentDataManager+AnimalCardData";
constexpr std::string_view CardArrayClass = "PersistentDataManager+AnimalCardData[]";
constexpr std::string_view AnimalTypeClass = "AnimalSettings+Type";
constexpr std::string_view VectorClass = "Vector3Serializable";
constexpr std::string_view QuaternionClass = "QuaternionSerializable";
constexpr std::string_view ListClassPrefix = "System.Collections.Generic.List`1[[PersistentDataManager+AnimalCardData,";

const std::string& ListClass() {
    static const std::string name = "System.Collections.Generic.List`1[[PersistentDataManager+AnimalCardData, " +
                                    std::string(PersistentDataLibraryDisplayName) + "]]";
    return name;
}

// --- encoding ------------------------------------------------------------------------------------------
//
// The save record is written straight to bytes, exactly as the object-graph writer writes the graph of the
// record (engine/services/ObjectGraph.h): the root (id 1), the library (2), then every object after its
// owner in the order first met: the collection list, the pack list, the pose objects, the item arrays, the
// cards. Every reference takes the next number (an immediate repeat of the previous reference takes none),
// an object keeps the number of its first meeting, and an enumeration value inside a card takes the negative
// of the next number. The first object of each class carries its member names and types, later ones refer
// to it.

using nrbf::BinaryArray, nrbf::BinaryLibrary, nrbf::ClassWithId, nrbf::ClassWithMembersAndTypes, nrbf::MemberReference,
    nrbf::MessageEnd, nrbf::ObjectNull, nrbf::ObjectNullMultiple, nrbf::ObjectNullMultiple256,
    nrbf::SerializedStreamHeader, nrbf::SystemClassWithMembersAndTypes;

enum TypeCode : std::uint8_t { PrimitiveCode = 0, SystemClassCode = 3, ClassCode = 4 };
enum PrimitiveCode : std::uint8_t { BooleanCode = 1, Int32Code = 8, SingleCode = 11 };

constexpr std::int32_t RootId = 1;
constexpr std::int32_t LibraryId = 2;

// The item-array capacity of a list that received its entries one append at a time: none while empty,
// then 4, doubled whenever full.
std::size_t ListCapacity(std::size_t count) {
    if (count == 0) return 0;
    std::size_t capacity = 4;
    while (capacity < count) capacity *= 2;
    return capacity;
}

// Writes the parts of a stream through its Out's Put (bytes) and Put1 (one byte).
template <class Out>
class Writer {
public:
    void U8(std::uint8_t v) { out().Put1(static_cast<char>(v)); }
    void I32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        const char b[4] = {static_cast<char>(u & 0xFFu), static_cast<char>((u >> 8) & 0xFFu),
                           static_cast<char>((u >> 16) & 0xFFu), static_cast<char>(u >> 24)};
        out().Put(b, 4);
    }
    void F32(float v) { I32(std::bit_cast<std::int32_t>(v)); }
    void Append(std::string_view bytes) { out().Put(bytes.data(), bytes.size()); }
    // A fixed record with its id (the four bytes after the record's first) set, and, where `valueAt` is not
    // 0, the four bytes there set to `value`.
    void Block(std::string_view block, std::int32_t id, std::size_t valueAt = 0, std::int32_t value = 0) {
        U8(static_cast<std::uint8_t>(block[0]));
        I32(id);
        if (valueAt == 0) {
            Append(block.substr(5));
            return;
        }
        Append(block.substr(5, valueAt - 5));
        I32(value);
        Append(block.substr(valueAt + 4));
    }
    void Bool(bool v) { U8(v ? 1 : 0); }
    void Text(std::string_view text) {
        std::string bytes;
        nrbf::AppendLengthPrefixedString(bytes, text);
        Append(bytes);
    }
    void Names(std::initializer_list<std::string_view> names) {
        I32(static_cast<std::int32_t>(names.size()));
        for (std::string_view name : names) Text(name);
    }
    void Types(std::initializer_list<std::uint8_t> codes) {
        for (std::uint8_t code : codes) U8(code);
    }
    void ClassType(std::string_view className) {
        Text(className);
        I32(LibraryId);
    }
    void Reference(std::int32_t id) {
        U8(MemberReference);
        I32(id);
    }
    void Nulls(std::size_t count) {
        std::string run;  // at most a record byte and a count: no allocation
        nrbf::AppendNullRun(run, count);
        Append(run);
    }

private:
    Out& out() { return static_cast<Out&>(*this); }
};

// The bytes of a stream as they are written, into a string sized ahead (so that a byte is a store).
class Bytes : public Writer<Bytes> {
public:
    void Put(const char* bytes, std::size_t n) {
        if (out_.size() - used_ < n) out_.resize(std::max(2 * out_.size(), used_ + n));
        std::memcpy(out_.data() + used_, bytes, n);
        used_ += n;
    }
    void Put1(char c) {
        if (used_ == out_.size()) out_.resize(std::max<std::size_t>(2 * out_.size(), 64));
        out_[used_++] = c;
    }
    void Reserve(std::size_t n) { out_.resize(std::max(out_.size(), n)); }
    std::string Take() {
        out_.resize(used_);
        used_ = 0;
        return std::move(out_);
    }

private:
    std::string out_;
    std::size_t used_ = 0;
};

// Whether what is written is exactly the bytes expected; keeps nothing and allocates nothing.
class CheckedBytes : public Writer<CheckedBytes> {
public:
    explicit CheckedBytes(std::string_view expected) : expected_(expected) {}
    bool Matched() const { return same_ && at_ == expected_.size(); }
    void Put(const char* bytes, std::size_t n) {
        same_ = same_ && expected_.size() - at_ >= n && std::memcmp(expected_.data() + at_, bytes, n) == 0;
        if (same_) at_ += n;
    }
    void Put1(char c) {
        same_ = same_ && at_ < expected_.size() && expected_[at_] == c;
        if (same_) ++at_;
    }
    void Reserve(std::size_t) {}
    std::string Take() { return {}; }

private:
    std::string_view expected_;
    bool same_ = true;
    std::size_t at_ = 0;
};

// The first records of each class, up to their member values (the record's id comes after its first byte).
void RootClassRecord(Bytes& b) {
    b.U8(ClassWithMembersAndTypes);
    b.I32(RootId);
    b.Text(RootClass);
    b.Names({"soundOn", "hapticsOn", "animalCardDatasList", "currentPackAnimalCardDatasList",
             "lastPredatorLeaderPosition", "lastPredatorLeaderRotation", "alreadySavedOneLastPredatorLeaderPosition"});
    b.Types({PrimitiveCode, PrimitiveCode, SystemClassCode, SystemClassCode, ClassCode, ClassCode, PrimitiveCode});
    b.U8(BooleanCode);
    b.U8(BooleanCode);
    b.Text(ListClass());
    b.Text(ListClass());
    b.ClassType(VectorClass);
    b.ClassType(QuaternionClass);
    b.U8(BooleanCode);
    b.I32(LibraryId);
}
void ListClassRecord(Bytes& b, std::int32_t id) {
    b.U8(SystemClassWithMembersAndTypes);
    b.I32(id);
    b.Text(ListClass());
    b.Names({"_items", "_size", "_version"});
    b.Types({ClassCode, PrimitiveCode, PrimitiveCode});
    b.ClassType(CardArrayClass);
    b.U8(Int32Code);
    b.U8(Int32Code);
}
void SinglesClassRecord(Bytes& b, std::int32_t id, std::string_view className,
                        std::initializer_list<std::string_view> names) {
    b.U8(ClassWithMembersAndTypes);
    b.I32(id);
    b.Text(className);
    b.Names(names);
    for (std::size_t i = 0; i < names.size(); ++i) b.U8(PrimitiveCode);
    for (std::size_t i = 0; i < names.size(); ++i) b.U8(SingleCode);
    b.I32(LibraryId);
}
void VectorClassRecord(Bytes& b, std::int32_t id) { SinglesClassRecord(b, id, VectorClass, {"x", "y", "z"}); }
void QuaternionClassRecord(Bytes& b, std::int32_t id) {
    SinglesClassRecord(b, id, QuaternionClass, {"x", "y", "z", "w"});
}
void ItemArrayRecord(Bytes& b, std::int32_t id, std::int32_t capacity) {
    b.U8(BinaryArray);
    b.I32(id);
    b.U8(0);  // single
    b.I32(1);  // rank
    b.I32(capacity);
    b.U8(ClassCode);
    b.ClassType(CardClass);
}
void CardClassRecord(Bytes& b, std::int32_t id) {
    b.U8(ClassWithMembersAndTypes);
    b.I32(id);
    b.Text(CardClass);
    b.Names({"animalType", "level", "unlocked", "cardsAmount"});
    b.Types({ClassCode, PrimitiveCode, PrimitiveCode, PrimitiveCode});
    b.ClassType(AnimalTypeClass);
    b.U8(Int32Code);
    b.U8(BooleanCode);
    b.U8(Int32Code);
    b.I32(LibraryId);
}
void KindClassRecord(Bytes& b, std::int32_t id) {
    b.U8(ClassWithMembersAndTypes);
    b.I32(id);
    b.Text(AnimalTypeClass);
    b.Names({"value__"});
    b.Types({PrimitiveCode});
    b.U8(Int32Code);
    b.I32(LibraryId);
}
template <class Out>
void ClassWithIdRecord(Writer<Out>& b, std::int32_t id, std::int32_t layoutId) {
    b.U8(ClassWithId);
    b.I32(id);
    b.I32(layoutId);
}

// The fixed parts of the stream as the writer above writes them, made once; the records carry id 0, which
// Block replaces.
struct FixedBlocks {
    std::string start;  // the header, the library and the root's class record (ids 1 and 2)
    std::string listClass, vectorClass, quaternionClass, itemArray, cardClass, kindClass;
};
const FixedBlocks& Blocks() {
    static const FixedBlocks blocks = [] {
        auto block = [](auto write) {
            Bytes b;
            write(b);
            return b.Take();
        };
        FixedBlocks f;
        f.start = block([](Bytes& b) {
            b.U8(SerializedStreamHeader);
            b.I32(RootId);
            b.I32(-1);
            b.I32(1);
            b.I32(0);
            b.U8(BinaryLibrary);
            b.I32(LibraryId);
            b.Text(PersistentDataLibraryDisplayName);
            RootClassRecord(b);
        });
        f.listClass = block([](Bytes& b) { ListClassRecord(b, 0); });
        f.vectorClass = block([](Bytes& b) { VectorClassRecord(b, 0); });
        f.quaternionClass = block([](Bytes& b) { QuaternionClassRecord(b, 0); });
        f.itemArray = block([](Bytes& b) { ItemArrayRecord(b, 0, 0); });
        f.cardClass = block([](Bytes& b) { CardClassRecord(b, 0); });
        f.kindClass = block([](Bytes& b) { KindClassRecord(b, 0); });
        return f;
    }();
    return blocks;
}

// Encodes a record into its Out: Bytes keeps the stream, CheckedBytes compares it with a stream read.
template <class Out>
class Encoder {
public:
    template <class... Args>
    explicit Encoder(Args&&... args) : b_(std::forward<Args>(args)...) {}

    // The stream of `data` (empty from a CheckedBytes).
    std::string Encode(const PersistentData& data) {
        const auto& cardsList = data.animalCardDatasList;
        const auto& packList = data.currentPackAnimalCardDatasList;
        for (const auto* list : {&cardsList, &packList})
            if (list->size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2))
                throw std::length_error("save data: card list too long");
        const FixedBlocks& blocks = Blocks();
        b_.Reserve(blocks.start.size() + blocks.listClass.size() + blocks.cardClass.size() +
                       blocks.kindClass.size() + 2 * blocks.itemArray.size() + 128 +
                       24 * (cardsList.size() + packList.size()));
        pending_.reserve(cardsList.size() + packList.size());

        // The header, the library and the root: the root takes number 1, the library (no reference) 2.
        Refer(&tags_[RootTag]);
        previous_ = nullptr;
        Next();
        b_.Append(blocks.start);
        b_.Bool(data.soundOn);
        b_.Bool(data.hapticsOn);
        const std::int32_t cardsId = ReferTo(&tags_[CardsTag]);
        const std::int32_t packId = ReferTo(&tags_[PackTag]);
        const std::int32_t positionId = data.lastPredatorLeaderPosition ? ReferTo(&tags_[PositionTag]) : 0;
        if (!positionId) b_.U8(ObjectNull);
        const std::int32_t rotationId = data.lastPredatorLeaderRotation ? ReferTo(&tags_[RotationTag]) : 0;
        if (!rotationId) b_.U8(ObjectNull);
        b_.Bool(data.alreadySavedOneLastPredatorLeaderPosition);

        // The lists; two empty lists share one item array.
        auto itemsOf = [&](const auto& list, Tag own) { return &tags_[list.empty() ? EmptyItemsTag : own]; };
        b_.Block(blocks.listClass, cardsId);
        bool cardsItemsNew = false;
        const std::int32_t cardsItemsId = ReferTo(itemsOf(cardsList, CardsItemsTag), &cardsItemsNew);
        ListSizes(cardsList.size());
        ClassWithIdRecord(b_, packId, cardsId);
        bool packItemsNew = false;
        const std::int32_t packItemsId = ReferTo(itemsOf(packList, PackItemsTag), &packItemsNew);
        ListSizes(packList.size());

        if (positionId) {
            const Vector3Serializable& p = *data.lastPredatorLeaderPosition;
            b_.Block(blocks.vectorClass, positionId);
            for (float v : {p.x, p.y, p.z}) b_.F32(v);
        }
        if (rotationId) {
            const QuaternionSerializable& q = *data.lastPredatorLeaderRotation;
            b_.Block(blocks.quaternionClass, rotationId);
            for (float v : {q.x, q.y, q.z, q.w}) b_.F32(v);
        }
        if (cardsItemsNew) Items(cardsItemsId, cardsList);
        if (packItemsNew) Items(packItemsId, packList);

        // The cards, in the order they were first met.
        std::int32_t cardLayout = 0, kindLayout = 0;
        for (const auto& [card, id] : pending_) {
            if (cardLayout) ClassWithIdRecord(b_, id, cardLayout);
            else b_.Block(blocks.cardClass, cardLayout = id);
            const std::int32_t kindId = -Next();
            if (kindLayout) ClassWithIdRecord(b_, kindId, kindLayout);
            else b_.Block(blocks.kindClass, kindLayout = kindId);
            b_.I32(static_cast<std::int32_t>(card->animalType));
            b_.I32(static_cast<std::int32_t>(card->level));
            b_.Bool(card->unlocked);
            b_.I32(static_cast<std::int32_t>(card->cardsAmount));
        }
        b_.U8(MessageEnd);
        return b_.Take();
    }
    const Out& out() const { return b_; }

private:
    // Stand-ins for the objects of the graph that are not cards: only their addresses count.
    enum Tag { RootTag, CardsTag, PackTag, PositionTag, RotationTag, CardsItemsTag, PackItemsTag, EmptyItemsTag, TagCount };

    std::int32_t Next() {
        if (nextId_ == std::numeric_limits<std::int32_t>::max()) throw std::length_error("save data: too many objects");
        return nextId_++;
    }
    // The number of a reference to `object`; `isNew` tells whether it is met for the first time.
    std::int32_t Refer(const void* object, bool* isNew = nullptr) {
        if (object == previous_) {
            if (isNew) *isNew = false;
            return previousId_;
        }
        const std::int32_t number = Next();
        const auto [id, inserted] = IdOf(object, number);
        if (isNew) *isNew = inserted;
        previous_ = object;
        previousId_ = id;
        return id;
    }
    // The id `object` has, or `number` as its first: a small open table for the few objects of a save, a map
    // past that.
    std::pair<std::int32_t, bool> IdOf(const void* object, std::int32_t number) {
        if (idCount_ < kFlatIds) {
            std::size_t slot = (reinterpret_cast<std::uintptr_t>(object) >> 4) * 0x9E3779B97F4A7C15ull >> 57;
            for (;; slot = (slot + 1) % kSlots) {
                auto& [known, id] = ids_[slot];
                if (known == object) return {id, false};
                if (known) continue;
                ids_[slot] = {object, number};
                if (++idCount_ == kFlatIds)
                    for (const auto& entry : ids_)
                        if (entry.first) manyIds_.insert(entry);
                return {number, true};
            }
        }
        const auto [it, inserted] = manyIds_.try_emplace(object, number);
        return {it->second, inserted};
    }
    std::int32_t ReferTo(const void* object, bool* isNew = nullptr) {
        const std::int32_t id = Refer(object, isNew);
        b_.Reference(id);
        return id;
    }
    void ListSizes(std::size_t count) {
        b_.I32(static_cast<std::int32_t>(count));  // _size
        b_.I32(static_cast<std::int32_t>(count));  // _version: one modification per append
    }
    void Items(std::int32_t id, const std::vector<std::shared_ptr<AnimalCardData>>& entries) {
        const std::size_t capacity = ListCapacity(entries.size());
        // The capacity comes after the id, the shape and the rank.
        b_.Block(Blocks().itemArray, id, 10, static_cast<std::int32_t>(capacity));
        std::size_t nulls = 0;
        for (const auto& card : entries) {
            if (!card) {
                ++nulls;
                continue;
            }
            b_.Nulls(nulls);
            nulls = 0;
            bool isNew = false;
            const std::int32_t cardId = ReferTo(card.get(), &isNew);
            if (isNew) pending_.emplace_back(card.get(), cardId);
        }
        b_.Nulls(nulls + capacity - entries.size());
    }

    Out b_;
    char tags_[TagCount] = {};
    std::int32_t nextId_ = 1;
    // The objects met and their ids: a flat list for the few of a save, a map past that.
    static constexpr std::size_t kFlatIds = 64;
    static constexpr std::size_t kSlots = 128;  // the table is at most half full
    std::array<std::pair<const void*, std::int32_t>, kSlots> ids_{};
    std::size_t idCount_ = 0;
    std::unordered_map<const void*, std::int32_t> manyIds_;
    const void* previous_ = nullptr;
    std::int32_t previousId_ = 0;
    std::vector<std::pair<const AnimalCardData*, std::int32_t>> pending_;
};

// --- the direct reading of a record as the encoder writes it -------------------------------------------
//
// Reads the values of a stream laid out as the encoder lays out a record without null entries whose pack
// holds cards of the collection. It checks no more than it needs to read safely: DecodePersistentData takes
// its result only when encoding it gives back the very same bytes, and reads anything else through the
// object-graph reader.
class DirectReader {
public:
    explicit DirectReader(std::string_view bytes) : in_(bytes) {}

    std::optional<PersistentData> Read() {
        const FixedBlocks& blocks = Blocks();
        PersistentData data;
        if (!Skip(blocks.start.size())) return std::nullopt;
        std::int32_t ignored = 0;
        if (!Bool(data.soundOn) || !Bool(data.hapticsOn) || !Reference(ignored) || !Reference(ignored)) return std::nullopt;
        bool hasPosition = false, hasRotation = false;
        if (!Optional(hasPosition) || !Optional(hasRotation) || !Bool(data.alreadySavedOneLastPredatorLeaderPosition))
            return std::nullopt;
        std::int32_t cardsCount = 0, packCount = 0, cardsItems = 0, packItems = 0;
        if (!Skip(blocks.listClass.size()) || !Reference(cardsItems) || !I32(cardsCount) || !Skip(4)) return std::nullopt;
        if (!Skip(9) || !Reference(packItems) || !I32(packCount) || !Skip(4)) return std::nullopt;
        if (hasPosition) {
            Vector3Serializable& p = data.lastPredatorLeaderPosition.emplace();
            if (!Skip(blocks.vectorClass.size()) || !F32(p.x) || !F32(p.y) || !F32(p.z)) return std::nullopt;
        }
        if (hasRotation) {
            QuaternionSerializable& q = data.lastPredatorLeaderRotation.emplace();
            if (!Skip(blocks.quaternionClass.size()) || !F32(q.x) || !F32(q.y) || !F32(q.z) || !F32(q.w)) return std::nullopt;
        }
        if (cardsCount < 0 || packCount < 0 || static_cast<std::size_t>(cardsCount) > in_.size() ||
            static_cast<std::size_t>(packCount) > in_.size())
            return std::nullopt;
        std::vector<std::int32_t> cardIds, packIds;
        if (!Items(static_cast<std::size_t>(cardsCount), cardIds)) return std::nullopt;
        if (packItems != cardsItems && !Items(static_cast<std::size_t>(packCount), packIds)) return std::nullopt;

        // The card records: each id once, in the order first met.
        // The encoder writes a record for each card referenced, so there are at most as many as references;
        // they live in one block, each card's pointer sharing the block's ownership (one allocation, not one
        // a card).
        const std::size_t most = cardIds.size() + packIds.size();
        std::vector<std::pair<std::int32_t, std::shared_ptr<AnimalCardData>>> cards;
        cards.reserve(most);
        const auto block = std::make_shared<AnimalCardData[]>(most);
        while (Peek() == ClassWithMembersAndTypes || Peek() == ClassWithId) {
            std::int32_t id = 0, kind = 0;
            if (cards.size() == most) return std::nullopt;
            std::shared_ptr<AnimalCardData> card(block, &block[cards.size()]);
            if (!Class(blocks.cardClass.size(), id) || !Class(blocks.kindClass.size(), kind) || !I32(kind) || !I32(card->level) ||
                !Bool(card->unlocked) || !I32(card->cardsAmount))
                return std::nullopt;
            card->animalType = static_cast<AnimalType>(kind);
            cards.emplace_back(id, std::move(card));
        }
        if (Peek() != MessageEnd) return std::nullopt;
        // Card ids rise in the order the cards were met, so the records are sorted by id.
        auto cardOf = [&cards](std::int32_t id, std::size_t likely) -> std::shared_ptr<AnimalCardData> {
            if (likely < cards.size() && cards[likely].first == id) return cards[likely].second;
            const auto it = std::lower_bound(cards.begin(), cards.end(), id,
                                             [](const auto& entry, std::int32_t key) { return entry.first < key; });
            return it != cards.end() && it->first == id ? it->second : nullptr;
        };
        data.animalCardDatasList.reserve(cardIds.size());
        // The collection's cards are the first met, in its order: the i-th entry is most likely the i-th card.
        for (std::size_t i = 0; i < cardIds.size(); ++i) {
            auto card = cardOf(cardIds[i], i);
            if (!card) return std::nullopt;
            data.animalCardDatasList.push_back(std::move(card));
        }
        // The pack's entries are cards of the collection (the others are dropped, which the object-graph
        // reading does).
        std::sort(cardIds.begin(), cardIds.end());
        data.currentPackAnimalCardDatasList.reserve(packIds.size());
        for (std::int32_t id : packIds) {
            auto card = std::binary_search(cardIds.begin(), cardIds.end(), id) ? cardOf(id, cards.size()) : nullptr;
            if (!card) return std::nullopt;
            data.currentPackAnimalCardDatasList.push_back(std::move(card));
        }
        return data;
    }

private:
    bool Skip(std::size_t n) {
        if (in_.size() - at_ < n) return false;
        at_ += n;
        return true;
    }
    int Peek() const { return at_ < in_.size() ? static_cast<std::uint8_t>(in_[at_]) : -1; }
    bool I32(std::int32_t& v) {
        if (in_.size() - at_ < 4) return false;
        std::uint32_t u = 0;
        for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<std::uint8_t>(in_[at_ + static_cast<std::size_t>(i)]);
        v = static_cast<std::int32_t>(u);
        at_ += 4;
        return true;
    }
    bool F32(float& v) {
        std::int32_t bits = 0;
        if (!I32(bits)) return false;
        v = std::bit_cast<float>(bits);
        return true;
    }
    bool Bool(bool& v) {
        if (at_ >= in_.size()) return false;
        v = in_[at_++] != 0;
        return true;
    }
    bool Reference(std::int32_t& id) { return Peek() == MemberReference && Skip(1) && I32(id); }
    // A member that is a reference or null.
    bool Optional(bool& present) {
        std::int32_t id = 0;
        present = Peek() == MemberReference;
        return present ? Reference(id) : Skip(1);
    }
    // A class record, the first of its class (`fullSize` long) or one that refers to it; its id.
    bool Class(std::size_t fullSize, std::int32_t& id) {
        const std::size_t start = at_;
        if (!Skip(1) || !I32(id)) return false;
        return in_[start] == ClassWithId ? Skip(4) : Skip(fullSize - 5);
    }
    // An item array: the ids of its first `count` entries, which must all be cards.
    bool Items(std::size_t count, std::vector<std::int32_t>& ids) {
        if (!Skip(Blocks().itemArray.size())) return false;
        ids.reserve(count);
        while (ids.size() < count) {
            std::int32_t id = 0;
            if (!Reference(id)) return false;
            ids.push_back(id);
        }
        // The unused slots.
        if (Peek() == ObjectNull) return Skip(1);
        if (Peek() == ObjectNullMultiple256) return Skip(2);
        if (Peek() == ObjectNullMultiple) return Skip(5);
        return true;
    }

    std::string_view in_;
    std::size_t at_ = 0;
};

// --- decoding ------------------------------------------------------------------------------------------

struct DecodeFailure {
    std::string message;
};

[[noreturn]] void Fail(const std::string& path, const std::string& message) {
    throw DecodeFailure{"save data: " + path + ": " + message};
}

// The game's library under any version: the display name's first part is the library name.
bool IsGameLibrary(std::string_view libraryName) {
    const std::size_t comma = libraryName.find(',');
    return libraryName.substr(0, comma) == PersistentDataLibraryName;
}

std::shared_ptr<nrbf::ClassObject> AsClass(const nrbf::Value& value, std::string_view className,
                                           const std::string& path) {
    const auto* object = std::get_if<std::shared_ptr<nrbf::ClassObject>>(&value);
    if (object == nullptr || !*object) Fail(path, "expected a " + std::string(className) + " object");
    if ((*object)->className != className || !IsGameLibrary((*object)->libraryName)) {
        Fail(path, "expected a " + std::string(className) + " object, found a " + (*object)->className);
    }
    return *object;
}

bool IsNullValue(const nrbf::Value& value) {
    if (std::holds_alternative<std::monostate>(value)) return true;
    if (const auto* object = std::get_if<std::shared_ptr<nrbf::ClassObject>>(&value)) return !*object;
    if (const auto* array = std::get_if<std::shared_ptr<nrbf::ArrayObject>>(&value)) return !*array;
    return false;
}

const nrbf::Value& MemberValue(const nrbf::ClassObject& object, std::string_view name, const std::string& path) {
    const nrbf::Member* member = object.Find(name);
    if (member == nullptr) Fail(path, "missing member \"" + std::string(name) + "\"");
    return member->value;
}

bool AsBool(const nrbf::Value& value, const std::string& path) {
    const bool* flag = std::get_if<bool>(&value);
    if (flag == nullptr) Fail(path, "expected a Boolean");
    return *flag;
}

// Any integer value that fits an Int32, whatever width the stream gave it.
std::int32_t AsInt32(const nrbf::Value& value, const std::string& path) {
    bool integer = false;
    bool fits = false;
    std::int32_t result = 0;
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char32_t>) {
                integer = true;
                fits = std::in_range<std::int32_t>(v);
                if (fits) result = static_cast<std::int32_t>(v);
            }
        },
        value);
    if (!integer) Fail(path, "expected an integer");
    if (!fits) Fail(path, "integer does not fit an Int32");
    return result;
}

float AsFloat(const nrbf::Value& value, const std::string& path) {
    if (const float* f = std::get_if<float>(&value)) return *f;
    if (const double* d = std::get_if<double>(&value)) {
        if (std::isfinite(*d) && std::fabs(*d) > static_cast<double>(FLT_MAX)) Fail(path, "Double out of Single range");
        return static_cast<float>(*d);
    }
    Fail(path, "expected a Single");
}

// An enumeration value: the boxed enumeration object with its "value__", or a plain integer.
AnimalType AsAnimalType(const nrbf::Value& value, const std::string& path) {
    if (std::holds_alternative<std::shared_ptr<nrbf::ClassObject>>(value)) {
        const auto kind = AsClass(value, AnimalTypeClass, path);
        return static_cast<AnimalType>(AsInt32(MemberValue(*kind, "value__", path), path + ".value__"));
    }
    return static_cast<AnimalType>(AsInt32(value, path));
}

// The entries of a List`1 of cards: the first "_size" items of its "_items" array.
std::vector<nrbf::Value> ListEntries(const nrbf::Value& value, const std::string& path) {
    const auto* object = std::get_if<std::shared_ptr<nrbf::ClassObject>>(&value);
    if (object == nullptr || !*object) Fail(path, "expected a list of cards");
    const std::string& className = (*object)->className;
    if (className.rfind(ListClassPrefix, 0) != 0 || className.size() < 2 ||
        className.compare(className.size() - 2, 2, "]]") != 0) {
        Fail(path, "expected a list of cards, found a " + className);
    }
    const nrbf::Value& itemsValue = MemberValue(**object, "_items", path);
    const auto* items = std::get_if<std::shared_ptr<nrbf::ArrayObject>>(&itemsValue);
    if (items == nullptr || !*items || (*items)->lengths.size() != 1) {
        Fail(path + "._items", "expected a one-dimensional array");
    }
    const std::int32_t size = AsInt32(MemberValue(**object, "_size", path), path + "._size");
    if (size < 0 || static_cast<std::size_t>(size) > (*items)->items.size()) {
        Fail(path + "._size", "size " + std::to_string(size) + " does not fit the item array of " +
                                  std::to_string((*items)->items.size()));
    }
    return {(*items)->items.begin(), (*items)->items.begin() + size};
}

std::shared_ptr<AnimalCardData> DecodeCard(const nrbf::ClassObject& object, const std::string& path) {
    auto card = std::make_shared<AnimalCardData>();
    card->animalType = AsAnimalType(MemberValue(object, "animalType", path), path + ".animalType");
    card->level = AsInt32(MemberValue(object, "level", path), path + ".level");
    card->unlocked = AsBool(MemberValue(object, "unlocked", path), path + ".unlocked");
    card->cardsAmount = AsInt32(MemberValue(object, "cardsAmount", path), path + ".cardsAmount");
    return card;
}

std::optional<Vector3Serializable> DecodePosition(const nrbf::Value& value, const std::string& path) {
    if (IsNullValue(value)) return std::nullopt;
    const auto object = AsClass(value, VectorClass, path);
    return Vector3Serializable(AsFloat(MemberValue(*object, "x", path), path + ".x"),
                               AsFloat(MemberValue(*object, "y", path), path + ".y"),
                               AsFloat(MemberValue(*object, "z", path), path + ".z"));
}

std::optional<QuaternionSerializable> DecodeRotation(const nrbf::Value& value, const std::string& path) {
    if (IsNullValue(value)) return std::nullopt;
    const auto object = AsClass(value, QuaternionClass, path);
    return QuaternionSerializable(AsFloat(MemberValue(*object, "x", path), path + ".x"),
                                  AsFloat(MemberValue(*object, "y", path), path + ".y"),
                                  AsFloat(MemberValue(*object, "z", path), path + ".z"),
                                  AsFloat(MemberValue(*object, "w", path), path + ".w"));
}

PersistentData Decode(const nrbf::Value& rootValue) {
    const auto* rootObject = std::get_if<std::shared_ptr<nrbf::ClassObject>>(&rootValue);
    if (rootObject == nullptr || (*rootObject)->className != RootClass || !IsGameLibrary((*rootObject)->libraryName)) {
        Fail("root", "the root object is not a " + std::string(RootClass) + " of the " +
                         std::string(PersistentDataLibraryName) + " library");
    }
    const nrbf::ClassObject& root = **rootObject;
    PersistentData data;
    data.soundOn = AsBool(MemberValue(root, "soundOn", "root"), "soundOn");
    data.hapticsOn = AsBool(MemberValue(root, "hapticsOn", "root"), "hapticsOn");

    // Card objects of the stream to their records: the same object always gives the same record.
    std::unordered_map<const nrbf::ClassObject*, std::shared_ptr<AnimalCardData>> cards;
    const std::vector<nrbf::Value> collection =
        ListEntries(MemberValue(root, "animalCardDatasList", "root"), "animalCardDatasList");
    for (std::size_t i = 0; i < collection.size(); ++i) {
        if (IsNullValue(collection[i])) continue; // a null entry carries no card
        const std::string path = "animalCardDatasList[" + std::to_string(i) + "]";
        const auto object = AsClass(collection[i], CardClass, path);
        auto& card = cards[object.get()];
        if (!card) card = DecodeCard(*object, path);
        data.animalCardDatasList.push_back(card);
    }

    // The pack holds records of the collection only: any other entry (null, another object, a card
    // object that is not in the collection) is dropped, since the game can only use collection records.
    const std::vector<nrbf::Value> pack =
        ListEntries(MemberValue(root, "currentPackAnimalCardDatasList", "root"), "currentPackAnimalCardDatasList");
    for (const nrbf::Value& entry : pack) {
        const auto* object = std::get_if<std::shared_ptr<nrbf::ClassObject>>(&entry);
        if (object == nullptr || !*object) continue;
        const auto found = cards.find(object->get());
        if (found != cards.end()) data.currentPackAnimalCardDatasList.push_back(found->second);
    }

    data.lastPredatorLeaderPosition =
        DecodePosition(MemberValue(root, "lastPredatorLeaderPosition", "root"), "lastPredatorLeaderPosition");
    data.lastPredatorLeaderRotation =
        DecodeRotation(MemberValue(root, "lastPredatorLeaderRotation", "root"), "lastPredatorLeaderRotation");
    data.alreadySavedOneLastPredatorLeaderPosition =
        AsBool(MemberValue(root, "alreadySavedOneLastPredatorLeaderPosition", "root"),
               "alreadySavedOneLastPredatorLeaderPosition");
    return data;
}

} // namespace

std::string EncodePersistentData(const PersistentData& data) { return Encoder<Bytes>().Encode(data); }

DecodeResult DecodePersistentData(std::string_view bytes) {
    if (std::optional<PersistentData> direct = DirectReader(bytes).Read()) {
        Encoder<CheckedBytes> checking(bytes);  // the record read is the one of these bytes only if it encodes as them
        checking.Encode(*direct);
        if (checking.out().Matched()) return DecodeResult{std::move(direct), {}};
    }
    return DecodePersistentDataThroughGraph(bytes);
}

DecodeResult DecodePersistentDataThroughGraph(std::string_view bytes) {
    const nrbf::ReadResult read = nrbf::Read(bytes);
    if (!read.ok()) return DecodeResult{std::nullopt, "save data: " + read.error};
    try {
        return DecodeResult{Decode(read.root), {}};
    } catch (const DecodeFailure& failure) {
        return DecodeResult{std::nullopt, failure.message};
    }
}
