#pragma once
// The unit of work that runs beside the main thread, either as one chore of a frame or as a
// background run (TaskManager).

class Task {
public:
    virtual ~Task() = default;
    // dt is the frame time in seconds, or 0.0 for a background run.
    virtual void execute(float dt) = 0;
};
