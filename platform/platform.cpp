// Platform layer: windows, drawing surfaces, ticks, stores and resources.
