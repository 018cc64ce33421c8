/*
 * Checks the two translations of a Qt key combination: KeySymOf gives the X keysym used to grab a
 * key, and PortalTriggerOf the text by which the desktop's portal knows it. The keysym covers the
 * key alone, while the trigger also names the modifiers. Caps Lock stands for the keys that have
 * neither.
 */
#include "platform/GlobalHotkey.h"
#include "platform/PortalShortcuts.h"

#include <gtest/gtest.h>

// Every key the key fields can produce on a common keyboard has an X keysym to grab.
TEST(GlobalHotkeyKeys, KeysTheKeyFieldsProduceMapToKeySyms)
{
    // Printable keys map to their character code, letters in lower case even though Qt writes
    // "Alt+A". Function keys count up from F1 at 0xffbe: F9 is 0xffbe + 8 = 0xffc6 and F24 is
    // 0xffbe + 23 = 0xffd5.
    const struct {
        const char *sequence;
        uint32_t keysym;
    } cases[] = {
        {"F9", 0xffc6},        {"Ctrl+F1", 0xffbe},
        {"F24", 0xffd5},       {"Ctrl+Shift+F6", 0xffc3},
        {"Alt+A", 'a'},        {"Meta+Z", 'z'},
        {"Ctrl+5", '5'},       {"Ctrl+;", ';'},
        {"Ctrl+'", '\''},      {"Ctrl+[", '['},
        {"Ctrl+]", ']'},       {"Ctrl+\\", '\\'},
        {"Ctrl+`", '`'},       {"Ctrl+/", '/'},
        {"Ctrl+,", ','},       {"Ctrl+.", '.'},
        {"Ctrl+-", '-'},       {"Ctrl+=", '='},
        {"Shift+!", '!'},      {"Shift+@", '@'},
        {"Shift+#", '#'},      {"Shift+(", '('},
        {"Shift+{", '{'},      {"Shift+?", '?'},
        {"Shift+~", '~'},      {"Ctrl+Space", ' '},
        {"Ctrl+Home", 0xff50}, {"Ctrl+PgDown", 0xff56},
        {"Ctrl+Ins", 0xff63},  {"Ctrl+Del", 0xffff},
        {"Ctrl+Left", 0xff51}, {"Ctrl+Backspace", 0xff08},
        {"Ctrl+Menu", 0xff67}, {"Ctrl+ScrollLock", 0xff14},
    };
    for (const auto &[text, keysym] : cases) {
        const QKeySequence sequence = QKeySequence::fromString(QString::fromLatin1(text), QKeySequence::PortableText);
        // The line below reads the first combination, so the sequence must hold one.
        ASSERT_FALSE(sequence.isEmpty()) << text;
        EXPECT_EQ(platform::KeySymOf(sequence[0]), keysym) << text;
    }
    // The keypad's keys are keys of their own.
    const struct {
        Qt::Key key;
        uint32_t keysym;
    } keypad[] = {{Qt::Key_0, 0xffb0},      {Qt::Key_7, 0xffb7},        {Qt::Key_Plus, 0xffab},
                  {Qt::Key_Minus, 0xffad},  {Qt::Key_Asterisk, 0xffaa}, {Qt::Key_Slash, 0xffaf},
                  {Qt::Key_Period, 0xffae}, {Qt::Key_Enter, 0xff8d}};
    for (const auto &[key, keysym] : keypad) {
        // Only KeypadModifier tells these from the main keys, as Qt uses the same key codes for
        // both: Key_7 is 0xffb0 + 7 = 0xffb7 here.
        EXPECT_EQ(platform::KeySymOf(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, key)), keysym) << key;
    }
    EXPECT_EQ(platform::KeySymOf(QKeyCombination(Qt::Key_CapsLock)), 0u) << "not a key to grab";
}

// The desktop's shortcuts portal names keys by modifiers and XKB key names.
TEST(GlobalHotkeyKeys, PortalTriggersNameModifiersAndTheKey)
{
    // Modifier flags carry no order, so the trigger fixes one: CTRL, ALT, SHIFT, LOGO, then the
    // key. Meta is written LOGO, and Page Down has the XKB name Next.
    const struct {
        QKeyCombination combination;
        const char *trigger;
    } cases[] = {
        {QKeyCombination(Qt::Key_F9), "F9"},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Semicolon), "CTRL+semicolon"},
        {QKeyCombination(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier, Qt::Key_A),
         "CTRL+ALT+SHIFT+LOGO+a"},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_Exclam), "SHIFT+exclam"},
        {QKeyCombination(Qt::KeypadModifier, Qt::Key_1), "KP_1"},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_PageDown), "CTRL+Next"},
        {QKeyCombination(Qt::Key_CapsLock), ""},
    };
    for (const auto &[combination, trigger] : cases) {
        EXPECT_EQ(platform::PortalTriggerOf(combination).toStdString(), trigger);
    }
}
