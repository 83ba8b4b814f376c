#pragma once
// The script classes and global functions that are not drawing classes and not the component's own:
// the console, the global functions and the start-up prelude, Midi, PlaybackInfo, Frame, Registry
// and DropListItems.

#include <cstdint>

#include "platform/mfc/CString.h"
#include "ruby/RubyThreadEvents.h"

class CMidiMessage;

// Interpreter thread, once, before the other script classes: ConsoleOut, the global functions and
// the prelude (which therefore sees only ConsoleOut), then the value classes of this header.
void DefineRubyGlobalClasses();

void DefineRubyConsoleOut();
void DefineRubyKernelFunctions();
void DefineRubyMidi();
void DefineRubyPlaybackInfo();
void DefineRubyFrame();
void DefineRubyRegistry();
void DefineRubyDropListItems();

// The start-up prelude's text for the plug-in folder, the interpreter's working folder and the
// application folder (backslashes become slashes).
CString RubyPreludeText(CString pluginFolder, CString workingFolder, CString appFolder);

// A new Midi object holding a copy of the message. Interpreter thread.
RubyValue RubyNewMidi(const CMidiMessage& message);
// Copies the message of a Midi object; false (message untouched) for any other value. Interpreter thread.
bool RubyMidiToMessage(RubyValue value, CMidiMessage& message);

// The sample block of a Frame object, or null and 0 for any other value. The block belongs to the
// frame; it stays valid until the frame is resized, reinitialised or collected.
float* RubyFrameSamples(RubyValue value, int& count);
// The sample block of a Frame made count samples long: when the count differs the old block is
// freed for a new one of zeros (none for count <= 0). Null for any other value. May raise
// NoMemoryError. Interpreter thread.
float* RubyFrameSetCount(RubyValue value, int count);
// A new PlaybackInfo holding the host's transport now. Interpreter thread.
RubyValue RubyNewPlaybackInfo();
// A new Frame of count samples of 0.0 (none for count <= 0). Interpreter thread.
RubyValue RubyNewFrame(int count);
