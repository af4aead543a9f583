// The framework's X11 declarations come with its header only when asked for, before any other
// inclusion of it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/DialogOwner.h"

namespace platform
{
namespace
{
    juce::Component::SafePointer<juce::Component> dialogOwner;
    juce::X11Symbols::XMapWindow framesMapWindow = nullptr;

    juce::ComponentPeer* peerOf (::Window window)
    {
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            if (auto* peer = juce::ComponentPeer::getPeer (i); (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() == window)
                return peer;

        return nullptr;
    }

    void makeDialogOf (Display* display, ::Window window, ::Window owner)
    {
        auto* symbols = juce::X11Symbols::getInstance();
        const auto typeAtom = symbols->xInternAtom (display, "_NET_WM_WINDOW_TYPE", False);
        const auto dialogType = symbols->xInternAtom (display, "_NET_WM_WINDOW_TYPE_DIALOG", False);

        symbols->xChangeProperty (display, window, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                                  reinterpret_cast<const unsigned char*> (&owner), 1);
        // Replaces the framework's types, its override for boxes without a title bar included.
        symbols->xChangeProperty (display, window, typeAtom, XA_ATOM, 32, PropModeReplace,
                                  reinterpret_cast<const unsigned char*> (&dialogType), 1);
    }

    // Every window of the framework is shown through this one call (the framework's X functions
    // are pointers it looked up), just before the window manager first reads its properties.
    void mapWindow (Display* display, ::Window window)
    {
        auto* ownerPeer = dialogOwner != nullptr ? dialogOwner->getPeer() : nullptr;
        auto* peer = peerOf (window);

        if (ownerPeer != nullptr && peer != nullptr && peer != ownerPeer
            && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0)
            makeDialogOf (display, window, (::Window) (juce::pointer_sized_uint) ownerPeer->getNativeHandle());

        framesMapWindow (display, window);
    }
}

void setDialogOwner (juce::Component& owner)
{
    dialogOwner = &owner;

    auto* symbols = juce::X11Symbols::getInstance();

    if (framesMapWindow == nullptr)
    {
        framesMapWindow = symbols->xMapWindow;
        symbols->xMapWindow = mapWindow;
    }
}
}
