#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace apptest
{
/** The item with this id, searched through submenus too. */
inline std::optional<juce::PopupMenu::Item> findMenuItem (const juce::PopupMenu& menu, int id)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID == id)
            return it.getItem();

    return std::nullopt;
}
}
