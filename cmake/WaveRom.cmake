# The wave ROMs are generated at build time from their recipe (tools/waverom).
# TARVIK_WAVEROM_SOURCE names the generated source the engine compiles.
set(TARVIK_WAVEROM_SOURCE "")
