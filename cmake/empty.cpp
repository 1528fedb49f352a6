// Stands in for a folder that has no code yet.
