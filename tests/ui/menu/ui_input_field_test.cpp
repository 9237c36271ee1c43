// The one-line text field: typed text lands in the label, up to its limit in characters, without control
// characters, and a read-only field keeps its text.
#include <gtest/gtest.h>

#include <string>

#include "platform/scene/node.h"
#include "ui/menu/ui_input_field.h"

namespace gr::LumoUiFramework {
namespace {

TEST(UIInputField, TypingBackspaceLimitAndReadOnly) {
    Node node("NameInput");
    auto& field = node.addComponent<UIInputField>();
    field.characterLimit = 5;
    int changes = 0;
    auto sub = field.onValueChanged.subscribe([&changes](const std::string&) { ++changes; });
    field.InsertText("Zo\xC3\xAB");
    EXPECT_EQ(field.text(), "Zo\xC3\xAB");
    field.Backspace();
    EXPECT_EQ(field.text(), "Zo") << "a whole character goes";
    field.InsertText("e\n\tyXYZ");
    EXPECT_EQ(field.text(), "ZoeyX") << "control characters dropped, five characters kept";
    ASSERT_NE(node.text(), nullptr);
    EXPECT_EQ(node.text()->text, "ZoeyX");
    field.readOnly = true;
    field.InsertText("a");
    field.Backspace();
    EXPECT_EQ(field.text(), "ZoeyX");
    field.SetText("1234");
    EXPECT_EQ(field.text(), "1234");
    EXPECT_EQ(changes, 4);
    field.readOnly = false;
    for (int i = 0; i < 6; ++i) field.Backspace();
    EXPECT_EQ(field.text(), "");
}

}  // namespace
}  // namespace gr::LumoUiFramework
