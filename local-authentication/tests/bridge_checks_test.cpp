// Which check of each context function fails first, and that a failure writes no output.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "local-authentication/bridge/handles.h"
#include "local-authentication/bridge/local_authentication.h"
#include "check_table.h"
#include "scripted_platform.h"

namespace tavrin::la_bridge {
namespace {

using testing_support::Outputs;
using testing_support::ScriptedPlatform;
using testing_support::expect_each_fails_at_its_check;

// Caller mistakes (null pointers, wrong handles, unknown policies, missing reasons) are expected
// under this status; the bridge status below is expected for the known policy that macOS does not
// offer.
constexpr std::int32_t kInvalid = LA_STATUS_INVALID_ARGUMENT;
constexpr std::int32_t kBridgeFailed = LA_STATUS_BRIDGE_FAILED;

// Holds three pointers that differ only in how a handle check should see them: a live context, a
// live handle of another kind and a stale one. Rows in the table pick one to choose which check
// they reach.
class BridgeChecks : public ScriptedPlatform {
 protected:
  // The base set-up runs first because the contexts made here come from the scripted platform. A
  // failed ASSERT skips the test body but not TearDown, which then sees null for whatever was not
  // yet made.
  void SetUp() override {
    ScriptedPlatform::SetUp();
    ASSERT_EQ(la_context_new(&context, nullptr), 0);
    // Made directly from the handle templates, so the row needs no real right: it is a registered
    // handle whose kind is not that of a context.
    right = hand_out(std::make_shared<LABridgeHandle<HandleKind::Right, int>>(7));
    ASSERT_EQ(la_context_new(&released, nullptr), 0);
    // The handle goes but the pointer value stays in the member, which gives the table an address
    // that was once valid.
    la_context_release(released);
  }
  // Handles are given back before the base class takes the platform down. The stale pointer is
  // left out because SetUp already released it.
  void TearDown() override {
    la_context_release(context);
    la_right_release(right);
    ScriptedPlatform::TearDown();
  }
  void* context = nullptr;
  void* right = nullptr;   // a live handle of another kind
  void* released = nullptr;  // a context pointer that is no longer a handle
};

// Rows are ordered as the checks run, and a row that breaks several things at once proves the
// order by its message. For example, a null handle with policy 0 must report the handle, so the
// handle check precedes the policy check. The helper calls each lambda twice, with and without an
// error pointer, so a row must give the same result when repeated.
TEST_F(BridgeChecks, EachFunctionStopsAtItsFirstFailingCheck) {
  expect_each_fails_at_its_check({
      // la_context_new
      {"new: no handle out", [](Outputs&, char** e) { return la_context_new(nullptr, e); }, kInvalid,
       "missing output pointer for LAContext"},
      // la_context_can_evaluate_policy: outputs, then handle, then policy
      {"preflight: everything wrong",
       [](Outputs&, char** e) { return la_context_can_evaluate_policy(nullptr, 0, nullptr, nullptr, nullptr, e); },
       kInvalid, "missing output pointers for policy preflight"},
      {"preflight: no code out",
       [&](Outputs& o, char** e) { return la_context_can_evaluate_policy(context, 1, &o.byte, nullptr, &o.text, e); },
       kInvalid, "missing output pointers for policy preflight"},
      {"preflight: no handle, bad policy",
       [](Outputs& o, char** e) {
         // The output pointers are good here, so the call gets past the first check; the handle
         // and the policy are both wrong, and only the handle may be reported.
         return la_context_can_evaluate_policy(nullptr, 0, &o.byte, &o.int32, &o.text, e);
       },
       kInvalid, "missing `LAContext` handle"},
      {"preflight: handle of another kind",
       [&](Outputs& o, char** e) { return la_context_can_evaluate_policy(right, 1, &o.byte, &o.int32, &o.text, e); },
       kInvalid, "not an `LAContext` handle"},
      {"preflight: released handle",
       [&](Outputs& o, char** e) {
         // A stale pointer must be refused with the same message as a handle of another kind, so a
         // caller cannot tell the two cases apart by status or text.
         return la_context_can_evaluate_policy(released, 1, &o.byte, &o.int32, &o.text, e);
       },
       kInvalid, "not an `LAContext` handle"},
      {"preflight: policy 0",
       [&](Outputs& o, char** e) { return la_context_can_evaluate_policy(context, 0, &o.byte, &o.int32, &o.text, e); },
       kInvalid, "unsupported policy value: 0"},
      {"preflight: policy 6",
       [&](Outputs& o, char** e) { return la_context_can_evaluate_policy(context, 6, &o.byte, &o.int32, &o.text, e); },
       kInvalid, "unsupported policy value: 6"},
      {"preflight: policy -1",
       [&](Outputs& o, char** e) {
         // Together with 0 and 6 this covers values on both sides of the accepted numbers. Policy
         // 5 in the next row is recognised but refused with the bridge status, so it must not fall
         // into this invalid-argument case.
         return la_context_can_evaluate_policy(context, -1, &o.byte, &o.int32, &o.text, e);
       },
       kInvalid, "unsupported policy value: -1"},
      {"preflight: wrist detection",
       [&](Outputs& o, char** e) { return la_context_can_evaluate_policy(context, 5, &o.byte, &o.int32, &o.text, e); },
       kBridgeFailed, "wrist-detection authentication is not available on macOS"},
      // la_context_evaluate_policy: output, handle, policy, reason null, reason empty
      {"evaluate: everything wrong",
       [](Outputs&, char** e) { return la_context_evaluate_policy(nullptr, 0, nullptr, nullptr, e); }, kInvalid,
       "missing output pointer for policy evaluation"},
      {"evaluate: no handle, bad policy, no reason",
       [](Outputs& o, char** e) { return la_context_evaluate_policy(nullptr, 0, nullptr, &o.byte, e); }, kInvalid,
       "missing `LAContext` handle"},
      {"evaluate: handle of another kind",
       [&](Outputs& o, char** e) { return la_context_evaluate_policy(right, 1, "Unlock", &o.byte, e); }, kInvalid,
       "not an `LAContext` handle"},
      {"evaluate: bad policy, no reason",
       [&](Outputs& o, char** e) { return la_context_evaluate_policy(context, 9, nullptr, &o.byte, e); }, kInvalid,
       "unsupported policy value: 9"},
      {"evaluate: wrist detection, empty reason",
       [&](Outputs& o, char** e) { return la_context_evaluate_policy(context, 5, "", &o.byte, e); }, kBridgeFailed,
       "wrist-detection authentication is not available on macOS"},
      {"evaluate: null reason",
       [&](Outputs& o, char** e) { return la_context_evaluate_policy(context, 1, nullptr, &o.byte, e); }, kInvalid,
       "localized reason must not be null"},
      {"evaluate: empty reason",
       [&](Outputs& o, char** e) { return la_context_evaluate_policy(context, 1, "", &o.byte, e); }, kInvalid,
       "localized reason must not be empty"},
      // la_context_set_localized_cancel_title: handle only
      {"cancel title: no handle",
       [](Outputs&, char** e) { return la_context_set_localized_cancel_title(nullptr, "Later", e); }, kInvalid,
       "missing `LAContext` handle"},
      {"cancel title: handle of another kind",
       [&](Outputs&, char** e) { return la_context_set_localized_cancel_title(right, nullptr, e); }, kInvalid,
       "not an `LAContext` handle"},
      // la_context_get_biometry_type: output, then handle
      {"biometry: everything wrong",
       [](Outputs&, char** e) { return la_context_get_biometry_type(nullptr, nullptr, e); }, kInvalid,
       "missing output pointer for biometry type"},
      {"biometry: no handle",
       [](Outputs& o, char** e) { return la_context_get_biometry_type(nullptr, &o.int32, e); }, kInvalid,
       "missing `LAContext` handle"},
      {"biometry: handle of another kind",
       [&](Outputs& o, char** e) { return la_context_get_biometry_type(right, &o.int32, e); }, kInvalid,
       "not an `LAContext` handle"},
  });
  // Evaluation rows with a valid policy but a bad reason come closest to asking the person. An
  // empty prompt list after the whole table shows that every check runs before the platform is
  // asked.
  EXPECT_TRUE(platform().prompts().empty());
}

// Counterpart of the table: the same functions with good arguments, including the null message and
// error pointers that callers may pass.
TEST_F(BridgeChecks, ValidCallsSucceedAndAcceptEveryCancelTitle) {
  std::uint8_t can = 0;
  // Starts at a value other than 0, so the later comparison with 0 proves that the call wrote it.
  std::int32_t code = -1;
  EXPECT_EQ(la_context_can_evaluate_policy(context, 2, &can, &code, nullptr, nullptr), 0);
  EXPECT_EQ(can, 1);
  EXPECT_EQ(code, 0);
  // The cast is needed because the elements of a braced list must all deduce to one type, and a
  // bare nullptr is not a const char*. The null comes last so that it has to clear a title set
  // earlier on the same context.
  for (const char* title : {"Use password", "", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(la_context_set_localized_cancel_title(context, title, nullptr), 0);
    std::uint8_t success = 0;
    // Evaluating inside the loop makes the platform record the title in force at that moment; one
    // evaluation after the loop would show only the last title.
    EXPECT_EQ(la_context_evaluate_policy(context, 1, "Unlock", &success, nullptr), 0);
    EXPECT_EQ(success, 1);
  }
  auto prompts = platform().prompts();
  // Stops the test on a wrong count, since the lines below index the list.
  ASSERT_EQ(prompts.size(), 3u);
  EXPECT_EQ(prompts[0].cancel_title, std::optional<std::string>("Use password"));
  // An empty title is kept as a value and not treated as absent, unlike the null in the next
  // prompt.
  EXPECT_EQ(prompts[1].cancel_title, std::optional<std::string>(""));
  EXPECT_EQ(prompts[2].cancel_title, std::nullopt);  // NULL restored the default
}

}  // namespace
}  // namespace tavrin::la_bridge
