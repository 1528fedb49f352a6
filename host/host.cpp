// Saver host: window procedure, playback cycle, settings, art list, bitmap export.
