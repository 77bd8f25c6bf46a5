-- A scripted part that keeps a counter; the script API gives it its callbacks.
Blinker = {}
Blinker.maxParentCount = 1
Blinker.maxChildCount = 0
