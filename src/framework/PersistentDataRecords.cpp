#include "framework/PersistentDataRecords.h"

#include "engine/services/ObjectGraph.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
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

using namespace persistent_classes;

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

// A number as the stream stores it: four bytes, least significant first.
std::uint32_t LittleEndian(std::uint32_t u) {
    if constexpr (std::endian::native == std::endian::big) u = __builtin_bswap32(u);
    return u;
}

// The values of a few bytes of a stream, set through Put1 (a byte) and Put4 (a number as the stream stores
// it) of the Derived class, each with no check of room: the room for them all is checked once.
template <class Derived>
class FieldsOf {
public:
    Derived& U8(std::uint8_t v) { return self().Put1(v); }
    Derived& I32(std::int32_t v) { return self().Put4(LittleEndian(static_cast<std::uint32_t>(v))); }
    Derived& F32(float v) { return I32(std::bit_cast<std::int32_t>(v)); }
    Derived& Bool(bool v) { return U8(v ? 1 : 0); }
    Derived& Reference(std::int32_t id) { return U8(MemberReference).I32(id); }
    Derived& ClassWithIdRecord(std::int32_t id, std::int32_t layoutId) {
        return U8(ClassWithId).I32(id).I32(layoutId);
    }

private:
    Derived& self() { return static_cast<Derived&>(*this); }
};

// Room sizes of the records written field by field.
constexpr std::size_t ReferenceSize = 5, ClassWithIdSize = 9, CardValuesSize = 13;

// Writes the parts of a stream through its Out: Put (bytes as they are) and Values (the next `n` bytes, set
// value by value).
template <class Out>
class Writer {
public:
    void U8(std::uint8_t v) { out().Values(1).U8(v); }
    void I32(std::int32_t v) { out().Values(4).I32(v); }
    void Bool(bool v) { out().Values(1).Bool(v); }
    void Reference(std::int32_t id) { out().Values(ReferenceSize).Reference(id); }
    void Append(std::string_view bytes) { out().Put(bytes.data(), bytes.size()); }
    // A fixed record with its id (the four bytes after the record's first) set, and, where `valueAt` is not
    // 0, the four bytes there set to `value`.
    void Block(std::string_view block, std::int32_t id, std::size_t valueAt = 0, std::int32_t value = 0) {
        out().Values(5).U8(static_cast<std::uint8_t>(block[0])).I32(id);
        if (valueAt == 0) {
            Append(block.substr(5));
            return;
        }
        Append(block.substr(5, valueAt - 5));
        I32(value);
        Append(block.substr(valueAt + 4));
    }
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
    void Nulls(std::size_t count) {
        if (count == 0) return;
        std::string run;  // at most a record byte and a count: no allocation
        nrbf::AppendNullRun(run, count);
        Append(run);
    }

private:
    Out& out() { return static_cast<Out&>(*this); }
};

// The bytes of a stream as they are written: in place up to the size of a save of the game's cards, on the
// heap past that; taken as a string of exactly their size.
class Bytes : public Writer<Bytes> {
public:
    // The next bytes, stored in place.
    class Fields : public FieldsOf<Fields> {
    public:
        explicit Fields(char* at) : at_(at) {}
        Fields& Put1(std::uint8_t v) {
            *at_++ = static_cast<char>(v);
            return *this;
        }
        Fields& Put4(std::uint32_t u) {
            std::memcpy(at_, &u, 4);
            at_ += 4;
            return *this;
        }

    private:
        char* at_;
    };

    Bytes() = default;
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    void Put(const char* bytes, std::size_t n) { std::memcpy(Room(n), bytes, n); }
    Fields Values(std::size_t n) { return Fields(Room(n)); }
    std::string Take() {
        if (at_ == few_) return std::string(few_, used_);
        more_.resize(used_);
        return std::move(more_);
    }

private:
    // Where the next `n` bytes go.
    char* Room(std::size_t n) {
        if (room_ - used_ < n) Grow(n);
        char* const at = at_ + used_;
        used_ += n;
        return at;
    }
    [[gnu::noinline]] void Grow(std::size_t n) {
        const bool inPlace = at_ == few_;
        more_.resize(std::max(2 * room_, used_ + n));
        if (inPlace) std::memcpy(more_.data(), few_, used_);
        at_ = more_.data();
        room_ = more_.size();
    }

    char few_[4096];
    std::string more_;
    char* at_ = few_;
    std::size_t used_ = 0;
    std::size_t room_ = sizeof few_;
};

// The bytes of a stream as they are read: what is written to it is compared with them (so that a reader can
// write what the encoder would write where it reads), values are read from them; keeps nothing and allocates
// nothing. Past the first difference or the end, nothing more matches and nothing more is read.
class ReadBytes : public Writer<ReadBytes> {
public:
    // The next bytes, compared in place; a difference among them makes the whole differ once they are done.
    class Fields : public FieldsOf<Fields> {
    public:
        Fields(const char* at, ReadBytes& whole) : at_(at), whole_(whole) {}
        Fields(const Fields&) = delete;
        Fields& operator=(const Fields&) = delete;
        ~Fields() {
            if (difference_) whole_.Differ();
        }
        Fields& Put1(std::uint8_t v) {
            difference_ |= static_cast<std::uint8_t>(*at_++) ^ v;
            return *this;
        }
        Fields& Put4(std::uint32_t u) {
            difference_ |= Load4(at_) ^ u;
            at_ += 4;
            return *this;
        }

    private:
        const char* at_;
        ReadBytes& whole_;
        std::uint32_t difference_ = 0;
    };

    explicit ReadBytes(std::string_view bytes) : at_(bytes.data()), end_(at_ + bytes.size()) {}
    // Whether everything written matched and the bytes are all read.
    bool Matched() const { return same_ && at_ == end_; }
    std::size_t Left() const { return static_cast<std::size_t>(end_ - at_); }
    int Peek() const { return at_ != end_ ? static_cast<std::uint8_t>(*at_) : -1; }

    void Put(const char* bytes, std::size_t n) {
        if (Left() < n || std::memcmp(at_, bytes, n) != 0) return Differ();
        at_ += n;
    }
    // Past the end of the bytes, the fields are compared with zeros and the whole differs already.
    Fields Values(std::size_t n) {
        static constexpr char zeros[32] = {};
        assert(n <= sizeof zeros);
        if (Left() < n) {
            Differ();
            return Fields(zeros, *this);
        }
        at_ += n;
        return Fields(at_ - n, *this);
    }

    bool ReadI32(std::int32_t& v) {
        if (Left() < 4) return false;
        v = static_cast<std::int32_t>(Load4(at_));
        at_ += 4;
        return true;
    }
    bool ReadF32(float& v) {
        std::int32_t bits = 0;
        if (!ReadI32(bits)) return false;
        v = std::bit_cast<float>(bits);
        return true;
    }
    // A Boolean as the encoder writes it: 0 or 1.
    bool ReadBool(bool& v) {
        if (at_ == end_ || static_cast<std::uint8_t>(*at_) > 1) return false;
        v = *at_++ != 0;
        return true;
    }
    bool ReadReference(std::int32_t& id) {
        if (Left() < ReferenceSize || *at_ != MemberReference) return false;
        id = static_cast<std::int32_t>(Load4(at_ + 1));
        at_ += ReferenceSize;
        return true;
    }

private:
    static std::uint32_t Load4(const char* at) {
        std::uint32_t u = 0;
        std::memcpy(&u, at, 4);
        return LittleEndian(u);
    }
    void Differ() {
        same_ = false;
        at_ = end_;
    }

    const char* at_;
    const char* end_;
    bool same_ = true;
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

// Encodes a record into Bytes.
class Encoder {
public:
    explicit Encoder(Bytes& out) : b_(out) {}

    void Encode(const PersistentData& data) {
        const auto& cardsList = data.animalCardDatasList;
        const auto& packList = data.currentPackAnimalCardDatasList;
        for (const auto* list : {&cardsList, &packList})
            if (list->size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2))
                throw std::length_error("save data: card list too long");
        const FixedBlocks& blocks = Blocks();

        // The header, the library and the root: the root takes number 1, the library (no reference) 2.
        nextId_ = LibraryId + 1;
        b_.Append(blocks.start);
        const std::int32_t cardsId = Next(), packId = Next();
        b_.Values(2 + 2 * ReferenceSize).Bool(data.soundOn).Bool(data.hapticsOn).Reference(cardsId).Reference(packId);
        const std::int32_t positionId = data.lastPredatorLeaderPosition ? Next() : 0;
        if (positionId) b_.Reference(positionId);
        else b_.U8(ObjectNull);
        const std::int32_t rotationId = data.lastPredatorLeaderRotation ? Next() : 0;
        if (rotationId) b_.Reference(rotationId);
        else b_.U8(ObjectNull);
        b_.Bool(data.alreadySavedOneLastPredatorLeaderPosition);

        // The lists; two empty lists share one item array, whose second reference, right after the first,
        // takes no number.
        b_.Block(blocks.listClass, cardsId);
        const std::int32_t cardsItemsId = Next();
        ListSizes(b_.Values(ReferenceSize + 8).Reference(cardsItemsId), cardsList.size());
        const bool sharedItems = cardsList.empty() && packList.empty();
        const std::int32_t packItemsId = sharedItems ? cardsItemsId : Next();
        ListSizes(b_.Values(ClassWithIdSize + ReferenceSize + 8).ClassWithIdRecord(packId, cardsId).Reference(packItemsId),
                  packList.size());

        if (positionId) {
            const Vector3Serializable& p = *data.lastPredatorLeaderPosition;
            b_.Block(blocks.vectorClass, positionId);
            b_.Values(12).F32(p.x).F32(p.y).F32(p.z);
        }
        if (rotationId) {
            const QuaternionSerializable& q = *data.lastPredatorLeaderRotation;
            b_.Block(blocks.quaternionClass, rotationId);
            b_.Values(16).F32(q.x).F32(q.y).F32(q.z).F32(q.w);
        }
        previous_ = nullptr;  // the reference before the first entry is to an item array, not a card
        Items(cardsItemsId, cardsList, blocks);
        if (!sharedItems) Items(packItemsId, packList, blocks);

        // The cards, in the order they were first met; the first carries the class records of the card and
        // of its kind.
        std::int32_t cardLayout = 0, kindLayout = 0;
        firstMet_.ForEach([&](const AnimalCardData& card, std::int32_t id) {
            const std::int32_t kindId = -Next();
            auto values = [&card](auto&& fields) {
                fields.I32(static_cast<std::int32_t>(card.animalType)).I32(card.level).Bool(card.unlocked).I32(card.cardsAmount);
            };
            if (cardLayout) {
                values(b_.Values(2 * ClassWithIdSize + CardValuesSize)
                           .ClassWithIdRecord(id, cardLayout)
                           .ClassWithIdRecord(kindId, kindLayout));
                return;
            }
            b_.Block(blocks.cardClass, cardLayout = id);
            b_.Block(blocks.kindClass, kindLayout = kindId);
            values(b_.Values(CardValuesSize));
        });
        b_.U8(MessageEnd);
    }

private:
    template <class Fields>
    static void ListSizes(Fields& fields, std::size_t count) {
        fields.I32(static_cast<std::int32_t>(count))   // _size
            .I32(static_cast<std::int32_t>(count));  // _version: one modification per append
    }
    std::int32_t Next() {
        if (nextId_ == std::numeric_limits<std::int32_t>::max()) throw std::length_error("save data: too many objects");
        return nextId_++;
    }
    // A reference to a card: the card's id (the number of its first meeting); every reference but an immediate
    // repeat of the one before takes a number.
    void ReferToCard(const AnimalCardData* card) {
        if (card != previous_) {
            const std::int32_t number = Next();
            previousId_ = IdOf(card, number);
            if (previousId_ == number) firstMet_.Add(card, number);  // the ids of cards met before are smaller
            previous_ = card;
        }
        b_.Reference(previousId_);
    }
    // The id `card` has, or `number` as its first: a small open table for the few cards of a save, a map past
    // that.
    std::int32_t IdOf(const AnimalCardData* card, std::int32_t number) {
        if (idCount_ < kFlatIds) {
            std::size_t slot = (reinterpret_cast<std::uintptr_t>(card) >> 4) * 0x9E3779B97F4A7C15ull >> (64 - kSlotBits);
            for (;; slot = (slot + 1) % kSlots) {
                if (keys_[slot] == card) return ids_[slot];
                if (keys_[slot]) continue;
                keys_[slot] = card;
                ids_[slot] = number;
                if (++idCount_ == kFlatIds)
                    for (std::size_t i = 0; i < kSlots; ++i)
                        if (keys_[i]) manyIds_.emplace(keys_[i], ids_[i]);
                return number;
            }
        }
        return manyIds_.try_emplace(card, number).first->second;
    }
    // An item array: the list's entries, the nulls among them and its unused slots as runs of nulls.
    void Items(std::int32_t id, const std::vector<std::shared_ptr<AnimalCardData>>& entries, const FixedBlocks& blocks) {
        const std::size_t capacity = ListCapacity(entries.size());
        // The capacity comes after the id, the shape and the rank.
        b_.Block(blocks.itemArray, id, 10, static_cast<std::int32_t>(capacity));
        std::size_t nulls = 0;
        for (const auto& card : entries) {
            if (!card) {
                ++nulls;
                continue;
            }
            b_.Nulls(nulls);
            nulls = 0;
            ReferToCard(card.get());
        }
        b_.Nulls(nulls + capacity - entries.size());
    }

    // The cards in the order first met, with their ids: in place for the few of a save, on the heap past that.
    class FirstMet {
    public:
        void Add(const AnimalCardData* card, std::int32_t id) {
            if (count_ < few_.size()) few_[count_] = {card, id};
            else more_.emplace_back(card, id);
            ++count_;
        }
        template <class F>
        void ForEach(F&& f) const {
            for (std::size_t i = 0; i < std::min(count_, few_.size()); ++i) f(*few_[i].first, few_[i].second);
            for (const auto& [card, id] : more_) f(*card, id);
        }

    private:
        std::array<std::pair<const AnimalCardData*, std::int32_t>, 64> few_;
        std::size_t count_ = 0;
        std::vector<std::pair<const AnimalCardData*, std::int32_t>> more_;
    };

    Bytes& b_;
    std::int32_t nextId_ = 1;
    // The cards met and their ids: a small open table for the few of a save, a map past that.
    static constexpr std::size_t kFlatIds = 32;
    static constexpr int kSlotBits = 6;
    static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;  // the table is at most half full
    std::array<const void*, kSlots> keys_{};
    std::array<std::int32_t, kSlots> ids_;
    std::size_t idCount_ = 0;
    std::unordered_map<const void*, std::int32_t> manyIds_;
    FirstMet firstMet_;
    const void* previous_ = nullptr;
    std::int32_t previousId_ = 0;
};

// --- the direct reading of a record as the encoder writes it -------------------------------------------
//
// Reads a stream only when it is, byte for byte, what the encoder writes for the record read: every byte but
// the values is compared with what the encoder writes there (through the same Writer), the objects numbered
// as the encoder numbers them; Booleans are 0 or 1 and the lists' "_version" is their "_size", as written.
// Such a record has no null entries and a pack of the collection's cards, and the object-graph reading of
// its stream gives the very same record; every other stream (another writer's layout, null entries, a pack
// entry outside the collection) goes through the object-graph reader.
class DirectReader {
public:
    explicit DirectReader(std::string_view bytes) : in_(bytes) {}

    std::optional<PersistentData> Read() {
        const FixedBlocks& blocks = Blocks();
        PersistentData data;
        // The root (1), the library (2), the root's members.
        in_.Append(blocks.start);
        if (!in_.ReadBool(data.soundOn) || !in_.ReadBool(data.hapticsOn)) return std::nullopt;
        const std::int32_t cardsId = Next(), packId = Next();
        in_.Reference(cardsId);
        in_.Reference(packId);
        const std::int32_t positionId = Optional();
        const std::int32_t rotationId = Optional();
        if (!in_.ReadBool(data.alreadySavedOneLastPredatorLeaderPosition)) return std::nullopt;

        // The lists; two empty lists share one item array.
        in_.Block(blocks.listClass, cardsId);
        const std::int32_t cardsItemsId = Next();
        in_.Reference(cardsItemsId);
        std::int32_t cardsCount = 0, packCount = 0, packItemsId = 0;
        if (!Count(cardsCount)) return std::nullopt;
        in_.Values(ClassWithIdSize).ClassWithIdRecord(packId, cardsId);
        if (!in_.ReadReference(packItemsId) || !Count(packCount)) return std::nullopt;
        // Every entry is a reference of 5 bytes, so the counts are bounded by what is left; the numbers still
        // to take (the pack's item array, a reference an entry, a kind a card) fit an Int32.
        const auto cards = static_cast<std::size_t>(cardsCount), pack = static_cast<std::size_t>(packCount);
        if (cards > in_.Left() / ReferenceSize || pack > in_.Left() / ReferenceSize ||
            1 + 2 * cards + pack > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - nextId_))
            return std::nullopt;
        const bool sharedItems = cards == 0 && pack == 0;
        if (packItemsId != (sharedItems ? cardsItemsId : Next())) return std::nullopt;

        if (positionId) {
            Vector3Serializable& p = data.lastPredatorLeaderPosition.emplace();
            in_.Block(blocks.vectorClass, positionId);
            if (!in_.ReadF32(p.x) || !in_.ReadF32(p.y) || !in_.ReadF32(p.z)) return std::nullopt;
        }
        if (rotationId) {
            QuaternionSerializable& q = data.lastPredatorLeaderRotation.emplace();
            in_.Block(blocks.quaternionClass, rotationId);
            if (!in_.ReadF32(q.x) || !in_.ReadF32(q.y) || !in_.ReadF32(q.z) || !in_.ReadF32(q.w)) return std::nullopt;
        }

        // The card record of each entry of the collection, then of the pack; then the ids of the cards, in the
        // order first met (at most one a collection entry).
        Numbers numbers(2 * cards + pack);
        std::int32_t* const entries = numbers.data();
        recordIds_ = entries + cards + pack;
        if (!Items(cardsItemsId, cards, entries, blocks, false)) return std::nullopt;
        if (!sharedItems && !Items(packItemsId, pack, entries + cards, blocks, true)) return std::nullopt;

        // The card records, each after its class records (the first) or with the ids of the first's; they live
        // in one block, each card's pointer sharing the block's ownership (one allocation, not one a card).
        const auto block = records_ ? std::make_shared<AnimalCardData[]>(records_) : nullptr;
        std::int32_t kindLayout = 0;
        for (std::size_t k = 0; k < records_; ++k) {
            const std::int32_t kindId = -Next();
            if (k == 0) {
                in_.Block(blocks.cardClass, recordIds_[0]);
                in_.Block(blocks.kindClass, kindLayout = kindId);
            } else {
                in_.Values(2 * ClassWithIdSize)
                    .ClassWithIdRecord(recordIds_[k], recordIds_[0])
                    .ClassWithIdRecord(kindId, kindLayout);
            }
            AnimalCardData& card = block[k];
            std::int32_t kind = 0;
            if (!in_.ReadI32(kind) || !in_.ReadI32(card.level) || !in_.ReadBool(card.unlocked) ||
                !in_.ReadI32(card.cardsAmount))
                return std::nullopt;
            card.animalType = static_cast<AnimalType>(kind);
        }
        in_.U8(MessageEnd);
        if (!in_.Matched()) return std::nullopt;

        data.animalCardDatasList.reserve(cards);
        for (std::size_t i = 0; i < cards; ++i) data.animalCardDatasList.emplace_back(block, &block[entries[i]]);
        if (!sharedItems) {
            data.currentPackAnimalCardDatasList.reserve(pack);
            for (std::size_t i = cards; i < cards + pack; ++i)
                data.currentPackAnimalCardDatasList.emplace_back(block, &block[entries[i]]);
        }
        return data;
    }

private:
    // Room for `count` numbers: in place for the few of a save, on the heap past that.
    class Numbers {
    public:
        explicit Numbers(std::size_t count) {
            if (count > few_.size()) more_.resize(count);
        }
        std::int32_t* data() { return more_.empty() ? few_.data() : more_.data(); }

    private:
        std::array<std::int32_t, 128> few_;
        std::vector<std::int32_t> more_;
    };

    // The next number, as the encoder takes it (the counts read are checked to leave enough).
    std::int32_t Next() { return nextId_++; }
    // A pose member: a reference (its id) or null (0).
    std::int32_t Optional() {
        if (in_.Peek() != MemberReference) {
            in_.U8(ObjectNull);
            return 0;
        }
        const std::int32_t id = Next();
        in_.Reference(id);
        return id;
    }
    // A list's "_size" and "_version", which the encoder writes alike.
    bool Count(std::int32_t& count) {
        if (!in_.ReadI32(count) || count < 0 || count > std::numeric_limits<std::int32_t>::max() / 2) return false;
        in_.I32(count);
        return true;
    }
    // An item array of `count` references and its unused slots, numbered as the encoder numbers them: an
    // immediate repeat of the card before takes no number; any other reference takes the next, which is the
    // id of a card met for the first time or else the id of a card met before. The pack's cards are met
    // before, in the collection. The card record of each entry goes to `entries`.
    bool Items(std::int32_t id, std::size_t count, std::int32_t* entries, const FixedBlocks& blocks, bool inPack) {
        const std::size_t capacity = ListCapacity(count);
        in_.Block(blocks.itemArray, id, 10, static_cast<std::int32_t>(capacity));
        for (std::size_t i = 0; i < count; ++i) {
            std::int32_t cardId = 0;
            if (!in_.ReadReference(cardId)) return false;
            if (previousRecord_ < 0 || cardId != recordIds_[previousRecord_]) {
                const std::int32_t number = Next();
                if (cardId == number && !inPack) {
                    recordIds_[records_] = number;
                    previousRecord_ = static_cast<std::int32_t>(records_++);
                } else {
                    // The ids of the cards rise in the order met.
                    const std::int32_t* const found = std::lower_bound(recordIds_, recordIds_ + records_, cardId);
                    if (found == recordIds_ + records_ || *found != cardId) return false;
                    previousRecord_ = static_cast<std::int32_t>(found - recordIds_);
                }
            }
            entries[i] = previousRecord_;
        }
        in_.Nulls(capacity - count);
        return true;
    }

    ReadBytes in_;
    std::int32_t nextId_ = LibraryId + 1;
    std::int32_t* recordIds_ = nullptr;
    std::size_t records_ = 0;
    std::int32_t previousRecord_ = -1;
};

// --- decoding ------------------------------------------------------------------------------------------

} // namespace

std::string EncodePersistentData(const PersistentData& data) {
    Bytes bytes;
    Encoder(bytes).Encode(data);
    return bytes.Take();
}

DecodeResult DecodePersistentData(std::string_view bytes) {
    if (std::optional<PersistentData> direct = DirectReader(bytes).Read()) return DecodeResult{std::move(direct), {}};
    return DecodePersistentDataThroughGraph(bytes);
}
