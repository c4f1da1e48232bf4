// Host entries made from the operations' own signatures. A class file lists
//   MethodEntry(d::kSetExif, Bind<&SetExif>{}, kFlagConsole)
// and the entry the host calls is made here: the nil-argument exceptions
// first, then the record found in the object, the object held while the
// operation may raise events (a handler may drop the program's last
// reference to it), and the operation. The operation's parameters after the
// record must be the handle's, exactly: an Integer is never narrowed on the
// way, and a mismatch does not compile.
#pragma once

#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>

#include "host/entry_points.h"
#include "host/services.h"
#include "plugin/instance.h"
#include "plugin/table.h"
#include "png/core.h"
#include "pngzux/declarations.h"

namespace binding {

// Where a record lives in a host object. Each class file specialises it:
//   static Record& Of(REALobject self);
template <typename Record>
struct Instance;

// The core whose events the record's entries may raise: its own Core, or,
// for a record without one, none (a class file may overload it for a record
// that holds its core elsewhere).
template <typename Record, typename = void>
struct HasCore : std::false_type {};
template <typename Record>
struct HasCore<Record, std::void_t<decltype(std::declval<const Record&>().Core)>> : std::true_type {};
template <typename Record>
PNGCore* CoreOf(Record& record) {
  if constexpr (HasCore<Record>::value) {
    return &record.Core;
  } else {
    return nullptr;
  }
}

// Argument N (counted after the object) must not be nil: a nil one raises
// NilObjectException with Text, and the entry returns its neutral result
// (false, nil or 0) without looking at the record. Rules apply in the order
// they are listed.
template <size_t N, const char* Text>
struct NotNil {
  template <typename... A>
  static bool Refused(const A&... args) {
    return RefuseNil(std::get<N>(std::forward_as_tuple(args...)), Text);
  }
};

// A method entry: the operation, then its nil rules.
template <auto Operation, typename... Rules>
struct Bind {};

// One of an operation's overloads, by its signature:
//   Bind<Pick<void(PNGWriter&, REALmemoryBlock)>(&WriteRow)>
template <typename Signature>
constexpr Signature* Pick(Signature* operation) {
  return operation;
}

// A property's accessors. Getter<&GetMaxWidth>: T Op(Record&); Setter:
// void Op(Record&, T); Field<&Record::Member>: both, on a plain field.
template <auto Operation>
struct Getter {};
template <auto Operation>
struct Setter {};
template <auto Member>
struct Field {};

namespace detail {

template <typename F>
struct OperationOf;
template <typename R, typename Record, typename... A>
struct OperationOf<R (*)(Record&, A...)> {
  using Result = R;
  using RecordType = Record;
  using Arguments = std::tuple<A...>;
};

template <typename M>
struct MemberOf;
template <typename T, typename Record>
struct MemberOf<T Record::*> {
  using Type = T;
  using RecordType = Record;
};

// Keeps the object alive for the call when its record can raise events,
// and raises what a handler raised once the operation has returned.
template <typename Record>
struct Hold {
  explicit Hold(Record& record) : core(CoreOf(record)) {
    if (core) hold.emplace(*core);
  }
  // A handler raised during the operation: it failed, whatever it returned.
  bool Raised() const { return core && core->PendingException; }
  PNGCore* core;
  std::optional<OwnerHold> hold;
};

// Holds the record for the calling host thread while its entry runs: a
// second thread's call is refused with Error (its result neutral) rather
// than run on a record in use. A call from a handler on the same thread
// goes on to the record's own busy rules. With keepAlive, the object is
// also held for the call (Hold); it is let go only after the record is
// given back, as a handler may have dropped the last reference.
template <typename Record, bool keepAlive>
struct Claim {
  explicit Claim(Record& record) : claim(ClaimOf(record)) {
    if (claim) taken = claim->Take();
    if (taken == EntryClaim::Taken::kRefused) {
      RaiseInUseElsewhere(*claim);
    } else if constexpr (keepAlive) {
      hold.emplace(record);
    }
  }
  ~Claim() {
    if (taken == EntryClaim::Taken::kFirst) claim->Give();
  }
  Claim(const Claim&) = delete;
  Claim& operator=(const Claim&) = delete;
  bool Refused() const { return taken == EntryClaim::Taken::kRefused; }
  // A handler raised during the operation: it failed, whatever it returned.
  bool Raised() const { return hold && hold->Raised(); }

  static EntryClaim* ClaimOf(Record& record) {
    const PNGCore* core = CoreOf(record);
    return core ? &core->Claim : nullptr;
  }
  EntryClaim* claim;
  EntryClaim::Taken taken = EntryClaim::Taken::kNested;
  std::optional<Hold<Record>> hold;  // destroyed after ~Claim's body
};

template <typename R>
R Neutral() {
  if constexpr (!std::is_void_v<R>) return R{};
}

// The neutral result in place of one the operation made: a reference it
// returned is let go of.
template <typename R>
R Dropped(R result) {
  if constexpr (std::is_same_v<R, REALstring>) {
    REALUnlockString(result);
  } else if constexpr (std::is_pointer_v<R>) {
    REALUnlockObject(result);
  }
  return Neutral<R>();
}

// The entry for a handle of signature R(REALobject, A...).
template <auto Operation, typename Signature, typename RuleList>
struct EntryOf;
template <auto Operation, typename R, typename... A, typename... Rules>
struct EntryOf<Operation, R(REALobject, A...), std::tuple<Rules...>> {
  using Op = OperationOf<decltype(Operation)>;
  using Record = typename Op::RecordType;
  static_assert(std::is_same_v<typename Op::Arguments, std::tuple<A...>>,
                "the operation's parameters differ from its declaration's signature");
  // A host method without a result ignores the operation's.
  static_assert(std::is_void_v<R> || std::is_same_v<R, typename Op::Result>,
                "the operation's result differs from its declaration's signature");

  static R Call(REALobject self, A... args) {
    if ((Rules::Refused(args...) || ...)) return Neutral<R>();
    Record& record = Instance<Record>::Of(self);
    const Claim<Record, true> claim(record);
    if (claim.Refused()) return Neutral<R>();
    if constexpr (std::is_void_v<R>) {
      Operation(record, args...);
    } else {
      R result = Operation(record, args...);
      return claim.Raised() ? Dropped(result) : result;
    }
  }
};

template <auto Operation>
struct GetterOf {
  using Op = OperationOf<decltype(Operation)>;
  static_assert(std::tuple_size_v<typename Op::Arguments> == 0, "a getter takes the record alone");
  static typename Op::Result Get(REALobject self, RBInteger) {
    auto& record = Instance<typename Op::RecordType>::Of(self);
    const Claim<typename Op::RecordType, false> claim(record);
    if (claim.Refused()) return Neutral<typename Op::Result>();
    return Operation(record);
  }
};

template <auto Operation>
struct SetterOf {
  using Op = OperationOf<decltype(Operation)>;
  using Value = std::tuple_element_t<0, typename Op::Arguments>;
  static_assert(std::tuple_size_v<typename Op::Arguments> == 1, "a setter takes the record and the value");
  static void Set(REALobject self, RBInteger, Value value) {
    auto& record = Instance<typename Op::RecordType>::Of(self);
    const Claim<typename Op::RecordType, false> claim(record);
    if (!claim.Refused()) Operation(record, value);
  }
};

template <auto Member>
struct FieldOf {
  using M = MemberOf<decltype(Member)>;
  using Value = typename M::Type;
  static Value Get(REALobject self, RBInteger) {
    auto& record = Instance<typename M::RecordType>::Of(self);
    const Claim<typename M::RecordType, false> claim(record);
    return claim.Refused() ? Value{} : record.*Member;
  }
  static void Set(REALobject self, RBInteger, Value value) {
    auto& record = Instance<typename M::RecordType>::Of(self);
    const Claim<typename M::RecordType, false> claim(record);
    if (!claim.Refused()) record.*Member = value;
  }
};

}  // namespace detail
}  // namespace binding

namespace registry {

// The table builders of table.h, for bindings.
template <typename Signature, auto Operation, typename... Rules>
REALmethodDefinition MethodEntry(const pngzux::Method<Signature>& handle, binding::Bind<Operation, Rules...>,
                                 RBWord flags) {
  return detail::Entry(handle, &binding::detail::EntryOf<Operation, Signature, std::tuple<Rules...>>::Call,
                       flags);
}

template <typename T, auto Get, auto Set>
REALproperty AccessedProperty(const pngzux::Property<T>& handle, binding::Getter<Get>, binding::Setter<Set>,
                              RBInteger param, RBWord flags) {
  return AccessedProperty(handle, &binding::detail::GetterOf<Get>::Get, &binding::detail::SetterOf<Set>::Set,
                          param, flags);
}

template <typename T, auto Member>
REALproperty AccessedProperty(const pngzux::Property<T>& handle, binding::Field<Member>, RBInteger param,
                              RBWord flags) {
  return AccessedProperty(handle, &binding::detail::FieldOf<Member>::Get,
                          &binding::detail::FieldOf<Member>::Set, param, flags);
}

}  // namespace registry
