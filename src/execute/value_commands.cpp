// The numeric commands: increment and decrement, the typed arithmetic of the
// four number types, and the random value.

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "execute/commands.h"
#include "execute/values.h"

namespace execute {

namespace {

// How a typed command's result is brought into its type before it is stored.
enum class Conversion { kInteger, kSingle, kDouble };

// The number types a typed command name begins with, and the bounds its
// operands and results are held to. The bounds are texts: a value beyond one
// is replaced by the bound's own text. The double bound is the one the system
// has always used, below the hardware type's limit.
struct TypeLimits {
  char prefix;
  std::string_view upper;
  std::string_view lower;
  double upper_value;  // the values of the two texts
  double lower_value;
  Conversion conversion;
};

constexpr std::array<TypeLimits, 4> kTypeLimits = {{
    // 16-bit integer
    {'%', "32767", "-32768", 32767.0, -32768.0, Conversion::kInteger},
    // 32-bit integer
    {'&', "2147483647", "-2147483648", 2147483647.0, -2147483648.0, Conversion::kInteger},
    // single precision
    {'!', "3.402823E+38", "-3.402823E+38", 3.402823e38, -3.402823e38, Conversion::kSingle},
    // double precision
    {'#', "1.79769313486231D+307", "-1.79769313486231D+307", 1.79769313486231e307,
     -1.79769313486231e307, Conversion::kDouble},
}};

std::string Clamp(std::string value, const TypeLimits& limits) {
  const double number = services::Val(value);
  if (number > limits.upper_value) return std::string(limits.upper);
  if (number < limits.lower_value) return std::string(limits.lower);
  return value;
}

std::string Convert(std::string_view value, const TypeLimits& limits) {
  const double number = services::Val(value);
  switch (limits.conversion) {
    case Conversion::kInteger: {
      // Within the bounds after Clamp; the 32-bit rounding cannot fail there.
      const auto whole = services::RoundToInt32(number);
      return whole ? services::IntegerText(*whole) : std::string();
    }
    case Conversion::kSingle:
      return services::SingleNumberText(number);
    case Conversion::kDouble:
      return services::NumberText(number);
  }
  return {};
}

// A computed result: a number, or nothing when the step failed (division by
// zero, overflow, no real value, an integer operand out of range), which
// leaves the result the empty text.
using Result = std::optional<double>;

Result Finite(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::int32_t> Whole(double value) {
  return services::RoundToInt32(value);
}

// The operations on the two clamped operand values a and b.
using Operation = Result (*)(double a, double b);

Result Add(double a, double b) {
  return Finite(a + b);
}
Result Subtract(double a, double b) {
  return Finite(a - b);
}
Result Multiply(double a, double b) {
  return Finite(a * b);
}
Result Divide(double a, double b) {
  if (b == 0) return std::nullopt;
  return Finite(a / b);
}
Result Power(double a, double b) {
  return Finite(std::pow(a, b));
}

// The integer operations work on the operands rounded to 32-bit integers.
template <class Integer>
Result OnIntegers(double a, double b) {
  const auto x = Whole(a);
  const auto y = Whole(b);
  if (!x || !y) return std::nullopt;
  return Integer{}(*x, *y);
}

struct IntegerDivide {
  Result operator()(std::int64_t x, std::int64_t y) const {
    if (y == 0) return std::nullopt;
    const std::int64_t quotient = x / y;  // truncated toward zero
    if (!services::RoundToInt32(static_cast<double>(quotient))) return std::nullopt;
    return static_cast<double>(quotient);
  }
};
struct Remainder {
  Result operator()(std::int64_t x, std::int64_t y) const {
    if (y == 0) return std::nullopt;
    return static_cast<double>(x % y);  // the sign of x
  }
};
struct BitAnd {
  Result operator()(std::int32_t x, std::int32_t y) const { return x & y; }
};
struct BitXor {
  Result operator()(std::int32_t x, std::int32_t y) const { return x ^ y; }
};
struct BitOr {
  Result operator()(std::int32_t x, std::int32_t y) const { return x | y; }
};

// Where a typed operation leaves its result.
enum class Destination { kFirst, kSecond };

struct TypedOperation {
  std::string_view name;  // what follows the type prefix
  Operation compute;
  Destination destination;
};

// The typed operations (set, sqr and idiv have steps of their own below).
constexpr std::array<TypedOperation, 9> kTypedOperations = {{
    {"add", &Add, Destination::kSecond},                   // add A, B: B <- a + b
    {"sub", &Subtract, Destination::kSecond},              // sub A, B: B <- a - b
    {"mul", &Multiply, Destination::kFirst},               // mul A, B: A <- a * b
    {"div", &Divide, Destination::kFirst},                 // div A, B: A <- a / b
    {"mod", &OnIntegers<Remainder>, Destination::kFirst},  // mod A, B: A <- a mod b
    {"and", &OnIntegers<BitAnd>, Destination::kFirst},     // and A, B: A <- a AND b
    {"xor", &OnIntegers<BitXor>, Destination::kFirst},     // xor A, B: A <- a XOR b
    {"or", &OnIntegers<BitOr>, Destination::kFirst},       // or A, B: A <- a OR b
    {"pow", &Power, Destination::kFirst},                  // pow A, B: A <- a ^ b
}};

std::string ResultText(const Result& result) {
  return result ? services::NumberText(*result) : std::string();
}

// Val of the bound's text for a number beyond it (what Clamp's text reads as).
double Bounded(double number, const TypeLimits& limits) {
  if (number > limits.upper_value) return limits.upper_value;
  if (number < limits.lower_value) return limits.lower_value;
  return number;
}

// True when Val reads NumberText(x) back as x: for zero and every value well
// inside the normal range, where the shortest digits read back exactly.
bool ReadsBack(double x) {
  const double magnitude = std::fabs(x);
  return x == 0 || (magnitude >= 1e-290 && magnitude <= 1e290);
}

// What Val reads the NumberText of a result as: 0 for a failed step, whose
// text is empty.
double ResultNumber(const Result& result) {
  if (!result) return 0;
  return ReadsBack(*result) ? *result + 0.0 : services::Val(services::NumberText(*result));
}

// Stores the NumberText of x, with x as its number where it reads back.
void StoreDouble(const Step& step, int n, double x) {
  std::string text = services::NumberText(x);
  if (!ReadsBack(x)) return step.Store(n, text);
  step.StoreNumber(n, text, x + 0.0);  // -0 prints and reads as 0
}

// Stores the number x (already held to the type's bounds) converted to the
// type: what Convert makes of a text that reads as x.
[[gnu::always_inline]] inline void StoreConverted(const Step& step, int n, double x,
                                                  const TypeLimits& limits) {
  switch (limits.conversion) {
    case Conversion::kInteger: {
      // Within the bounds; the 32-bit rounding cannot fail there.
      const auto whole = services::RoundToInt32(x);
      if (!whole) return step.Store(n, "");
      return step.StoreInteger(n, *whole);
    }
    case Conversion::kSingle:
      return step.Store(n, services::SingleNumberText(x));
    case Conversion::kDouble:
      return StoreDouble(step, n, x);
  }
}

// set A, B: A <- b held to the type's bounds and converted.
void TypedSet(const Step& step, const TypeLimits& limits) {
  StoreConverted(step, 1, Bounded(step.Number(2), limits), limits);
}

// sqr A [, B]: A <- the square root of a, converted but not held to bounds;
// B is read by nothing.
void TypedRoot(const Step& step, const TypeLimits& limits) {
  const double a = services::Val(Clamp(step.Value(1), limits));
  const Result root = a < 0 ? std::nullopt : Finite(std::sqrt(a));
  step.Store(1, Convert(ResultText(root), limits));
}

// idiv A, B: A <- a \ b truncated toward zero, held to bounds, not converted.
void TypedIntegerDivide(const Step& step, const TypeLimits& limits) {
  const double a = services::Val(Clamp(step.Value(1), limits));
  const double b = services::Val(Clamp(step.Value(2), limits));
  step.Store(1, Clamp(ResultText(OnIntegers<IntegerDivide>(a, b)), limits));
}

// The sum or difference of two integer-type operands that are whole numbers
// within the type's bounds, held to the bounds and stored as digits; false,
// with nothing done, for any other operands. It is what the general path
// gives them: the double sum of two 32-bit values is exact, reads back as
// itself, and the rounding of a whole number is the number.
template <bool kAdd>
[[gnu::always_inline]] inline bool WholeSumOrDifference(const Step& step, double a, double b,
                                                        const TypeLimits& limits) {
  // Within the bounds (which a NaN is not), so the conversions are defined.
  if (!(a >= limits.lower_value && a <= limits.upper_value && b >= limits.lower_value &&
        b <= limits.upper_value)) {
    return false;
  }
  const auto x = static_cast<std::int32_t>(a);
  const auto y = static_cast<std::int32_t>(b);
  if (x != a || y != b) return false;
  const std::int64_t result = kAdd ? std::int64_t{x} + y : std::int64_t{x} - y;
  const auto lower = static_cast<std::int64_t>(limits.lower_value);
  const auto upper = static_cast<std::int64_t>(limits.upper_value);
  step.StoreInteger(2, static_cast<std::int32_t>(std::clamp(result, lower, upper)));
  return true;
}

// Inlined into each type's and operation's handler, so that the bounds, the
// operation and the conversion are constants there.
[[gnu::always_inline]] inline void TypedArithmetic(const Step& step, const TypeLimits& limits,
                                                   const TypedOperation& operation) {
  const double a = Bounded(step.Number(1), limits);
  const double b = Bounded(step.Number(2), limits);
  if (limits.conversion == Conversion::kInteger && operation.compute == &Add &&
      WholeSumOrDifference<true>(step, a, b, limits)) {
    return;
  }
  if (limits.conversion == Conversion::kInteger && operation.compute == &Subtract &&
      WholeSumOrDifference<false>(step, a, b, limits)) {
    return;
  }
  const Result result =
      std::isfinite(a) && std::isfinite(b) ? operation.compute(a, b) : std::nullopt;
  StoreConverted(step, operation.destination == Destination::kFirst ? 1 : 2,
                 Bounded(ResultNumber(result), limits), limits);
}

// One handler for every type and operation, so that a command slot resolves
// to its step once.
template <std::size_t kType>
void TypedSetStep(const Step& step) {
  TypedSet(step, kTypeLimits[kType]);
}
template <std::size_t kType>
void TypedRootStep(const Step& step) {
  TypedRoot(step, kTypeLimits[kType]);
}
template <std::size_t kType>
void TypedIntegerDivideStep(const Step& step) {
  TypedIntegerDivide(step, kTypeLimits[kType]);
}
template <std::size_t kType, std::size_t kOperation>
void TypedArithmeticStep(const Step& step) {
  TypedArithmetic(step, kTypeLimits[kType], kTypedOperations[kOperation]);
}

struct TypedHandlers {
  CommandHandler set;
  CommandHandler root;
  CommandHandler integer_divide;
  std::array<CommandHandler, kTypedOperations.size()> arithmetic;
};

template <std::size_t kType, std::size_t... kOperations>
constexpr TypedHandlers HandlersOf(std::index_sequence<kOperations...>) {
  return {&TypedSetStep<kType>,
          &TypedRootStep<kType>,
          &TypedIntegerDivideStep<kType>,
          {&TypedArithmeticStep<kType, kOperations>...}};
}

template <std::size_t... kTypes>
constexpr std::array<TypedHandlers, sizeof...(kTypes)> AllHandlers(std::index_sequence<kTypes...>) {
  return {HandlersOf<kTypes>(std::make_index_sequence<kTypedOperations.size()>{})...};
}

constexpr auto kTypedHandlers = AllHandlers(std::make_index_sequence<kTypeLimits.size()>{});

}  // namespace

void IncrementValue(const Step& step) {
  const Result result = Finite(step.Number(1) + 1);
  if (!result) return step.Store(1, "");
  StoreDouble(step, 1, *result);
}

void DecrementValue(const Step& step) {
  const Result result = Finite(step.Number(1) - 1);
  if (!result) return step.Store(1, "");
  StoreDouble(step, 1, *result);
}

CommandHandler ResolveTypedCommand(std::string_view name) {
  if (name.empty()) return nullptr;
  for (std::size_t type = 0; type < kTypeLimits.size(); ++type) {
    if (kTypeLimits[type].prefix != name.front()) continue;
    const TypedHandlers& handlers = kTypedHandlers[type];
    const std::string_view operation = name.substr(1);
    if (operation == "set") return handlers.set;
    if (operation == "sqr") return handlers.root;
    if (operation == "idiv") return handlers.integer_divide;
    for (std::size_t k = 0; k < kTypedOperations.size(); ++k) {
      if (kTypedOperations[k].name == operation) return handlers.arithmetic[k];
    }
    return nullptr;
  }
  return nullptr;
}

std::optional<WholeSum> WholeSumOf(CommandHandler run) {
  for (std::size_t type = 0; type < kTypeLimits.size(); ++type) {
    const TypeLimits& limits = kTypeLimits[type];
    if (limits.conversion != Conversion::kInteger) continue;
    for (std::size_t k = 0; k < kTypedOperations.size(); ++k) {
      const Operation compute = kTypedOperations[k].compute;
      if (compute != &Add && compute != &Subtract) continue;
      if (kTypedHandlers[type].arithmetic[k] != run) continue;
      return WholeSum{limits.lower_value, limits.upper_value, compute == &Subtract};
    }
  }
  return std::nullopt;
}

void RandomValue(const Step& step) {
  const double b = services::Val(step.Value(2));
  const double r = step.sys.rnd.Next();
  step.Store(1, ResultText(Finite(b * r)));
}

}  // namespace execute
