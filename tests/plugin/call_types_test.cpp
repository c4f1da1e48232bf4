// The stand-in's calls take only declaration handles, and only arguments that
// fit the handle's signature: a wrong argument type does not compile. These
// are compile-time checks on the call itself (as a detection trait sees it);
// the test below only shows a fitting call with widened literals running.
#include <type_traits>
#include <utility>

#include "plugin_test.h"
#include "pngzux/declarations.h"

// Only named in unevaluated operands: never defined.
standin::Host& AnyHost();

namespace {

template <typename Void, template <typename...> class Op, typename... A>
struct Detect : std::false_type {};
template <template <typename...> class Op, typename... A>
struct Detect<std::void_t<Op<A...>>, Op, A...> : std::true_type {};
template <template <typename...> class Op, typename... A>
constexpr bool kCompiles = Detect<void, Op, A...>::value;

template <typename... A>
using StringToPicture =
    decltype(AnyHost().CallGlobal(pngzux::global::kStringToPicture, std::declval<A>()...));
template <typename... A>
using SetHeader =
    decltype(AnyHost().Call(std::declval<REALobject>(), pngzux::writer::kSetHeader, std::declval<A>()...));
template <typename R, typename... A>
using SetHeaderAs =
    decltype(AnyHost().Call<R>(std::declval<REALobject>(), pngzux::writer::kSetHeader, std::declval<A>()...));
template <typename... A>
using GlobalByText = decltype(AnyHost().CallGlobal(std::declval<A>()...));
template <typename... A>
using GlobalByMethodHandle = decltype(AnyHost().CallGlobal(pngzux::writer::kWriteInfo, std::declval<A>()...));
template <typename... A>
using SaveAsPNG3 = decltype(AnyHost().CallExtension(std::declval<REALfolderItem>(),
                                                    pngzux::folderitem::kSaveAsPNG3, std::declval<A>()...));

// "gamma as single" takes a float, never a double; a boolean takes a bool.
static_assert(kCompiles<StringToPicture, REALstring, float, bool>);
static_assert(!kCompiles<StringToPicture, REALstring, double, bool>, "a double for a single");
static_assert(!kCompiles<StringToPicture, REALstring, float, int>, "an int for a boolean");
static_assert(!kCompiles<StringToPicture, REALstring, float>, "an argument short");
static_assert(!kCompiles<StringToPicture, REALobject, float, bool>, "an object for a string");
static_assert(kCompiles<StringToPicture, std::nullptr_t, float, bool>, "nil for a string");
// An Integer takes any signed integer no wider, and a narrower unsigned one.
static_assert(kCompiles<SetHeader, bool, int, int>);
static_assert(kCompiles<SetHeader, bool, RBInteger, short>);
static_assert(!kCompiles<SetHeader, bool, double, int>, "a double for an Integer");
static_assert(!kCompiles<SetHeader, int, int, int>, "an int for a boolean");
static_assert(!kCompiles<SetHeader, bool, uintptr_t, int>, "an unsigned word for an Integer");
static_assert(!kCompiles<SetHeader, bool, long long, int> || sizeof(RBInteger) == 8,
              "a 64-bit integer for a 32-bit Integer");
// The result named at the call must be the handle's.
static_assert(kCompiles<SetHeaderAs, bool, bool, int, int>);
static_assert(!kCompiles<SetHeaderAs, REALstring, bool, int, int>, "a result the entry does not give");
// Only handles, and only of the call's kind.
static_assert(!kCompiles<GlobalByText, const char*>, "a declaration text");
static_assert(!kCompiles<GlobalByMethodHandle>, "an instance method called as a global");
static_assert(kCompiles<SaveAsPNG3, REALpicture, float>);
static_assert(!kCompiles<SaveAsPNG3, REALpicture, double>, "a double for a single");

template <typename... A>
using SetWidth =
    decltype(AnyHost().Set(std::declval<REALobject>(), pngzux::writer::kWidth, std::declval<A>()...));
template <typename... A>
using SetSwapRB =
    decltype(AnyHost().Set(std::declval<REALobject>(), pngzux::reader::kSwapRB, std::declval<A>()...));
static_assert(kCompiles<SetWidth, int> && !kCompiles<SetWidth, double>, "an Integer property");
static_assert(kCompiles<SetSwapRB, bool> && !kCompiles<SetSwapRB, int>, "a Boolean property");
static_assert(std::is_same_v<decltype(AnyHost().Get(nullptr, pngzux::reader::kPict)), REALpicture>);

// Constants carry the value their declaration text gives.
static_assert(pngzux::writer::kTypeRGBA == 6 && pngzux::writer::kResolutionDPI == 2);
static_assert(pngzux::picture::constant::kDefaultGamma.Value() == 0);
static_assert(pngzux::Constant{"kNegative = -12"}.Value() == -12);

class CallTypesTest : public PluginTest {};

}  // namespace

TEST_F(CallTypesTest, IntLiteralsWidenToIntegerParameters) {
  REALobject writer = host().NewObject(pngzux::writer::kClass);
  ASSERT_TRUE(host().Call(writer, pngzux::writer::kOpenWriteDestination, nullptr));
  host().Set(writer, pngzux::writer::kWidth, 1);
  host().Set(writer, pngzux::writer::kHeight, 1);
  host().Set(writer, pngzux::writer::kType, pngzux::writer::kTypeRGB);
  EXPECT_TRUE(host().Call<bool>(writer, pngzux::writer::kSetHeader, false, -1, 9));
  EXPECT_EQ(host().Get(writer, pngzux::writer::kWidth), 1);
  host().Release(writer);
}
