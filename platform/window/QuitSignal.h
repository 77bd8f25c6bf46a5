#pragma once
// SIGINT and SIGTERM as a request to quit, taken through the program's normal quit path.
//
// The handlers only set a flag, which is all a signal handler may safely do. pollEvent hands the
// request on as a Quit event; a loop that sleeps between frames asks isQuitSignalled so that it
// stops waiting and pumps at once. Each handler resets itself when it fires: should the clean
// shutdown hang, a second signal ends the process the default way.
namespace platform {

void installQuitSignalHandlers();
// A signal arrived that pollEvent has not handed on yet.
bool isQuitSignalled();
// Takes the pending request; true when there was one.
bool takeQuitSignal();

}  // namespace platform
