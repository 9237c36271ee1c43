// The one-line text field: typed text lands in the label, up to its limit in characters, without control
// characters, a read-only field keeps its text, and what is typed is drawn as typed.
#include <gtest/gtest.h>

#include <string>

#include "platform/scene/node.h"
#include "tests/ui/drawn_text.h"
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

// Markup typed into the field is drawn as text and never restyles it; the value stays as typed.
TEST(UIInputField, TypedMarkupIsDrawnLiterallyAndKeptAsTyped) {
    Node node("NameInput");
    TextContent look;
    look.fontSize = 28;
    node.setContent(look);
    auto& field = node.addComponent<UIInputField>();
    field.characterLimit = 40;
    std::string last;
    auto sub = field.onValueChanged.subscribe([&last](const std::string& v) { last = v; });
    for (const std::string& name : gr::testing::hostileNames()) {
        SCOPED_TRACE(name);
        field.SetText("");
        field.InsertText(name);
        EXPECT_EQ(field.text(), name);
        EXPECT_EQ(last, name) << "listeners get the value, not the drawn markup";
        EXPECT_TRUE(gr::testing::drawsLiterally(&node, name));
        ASSERT_NE(node.text(), nullptr);
        EXPECT_EQ(node.text()->fontSize, 28) << "the field keeps its look";
    }
    // The limit counts characters of the value, not of the escaped text drawn.
    field.characterLimit = 12;
    field.SetText("");
    field.InsertText("<size=200>Bob and more");
    EXPECT_EQ(field.text(), "<size=200>Bo");
    field.Backspace();
    field.InsertText("\xC3\xA9!");
    EXPECT_EQ(field.text(), "<size=200>B\xC3\xA9");
    EXPECT_TRUE(gr::testing::drawsLiterally(&node, "<size=200>B\xC3\xA9"));
}

}  // namespace
}  // namespace gr::LumoUiFramework
