-- Creates a session with one MIDI track holding Tarvik and saves it.
-- Arguments: DIR NAME FORMAT ID [PRESET_URI [PARAM VALUE]]
-- FORMAT is lxvst, vst3 or lv2. A preset chooses the program and a parameter is
-- then set, as a musician would edit it, before the save.
local dir, name, format, id, preset, param, value = arg[1], arg[2], arg[3], arg[4], arg[5], arg[6], arg[7]

local function fail(text)
  print("session: " .. text)
  os.exit(1)
end

-- Returns once the engine has run a few cycles: it runs the plug-in in each.
local function let_engine_run(session)
  local engine = session:engine()
  local from = engine:processed_samples()
  for _ = 1, 600 do
    ARDOUR.LuaAPI.usleep(50000)
    if engine:processed_samples() >= from + 3 * 1024 then return end
  end
  fail("the engine does not run")
end

local kinds = {lv2 = ARDOUR.PluginType.LV2, vst3 = ARDOUR.PluginType.VST3, lxvst = ARDOUR.PluginType.LXVST}
local kind = kinds[format]
local session = create_session(dir, name, 48000)
if not session then fail("could not create " .. dir) end

local info = ARDOUR.LuaAPI.new_plugin_info(id, kind)
if info:isnil() then fail("Ardour does not find the " .. format .. " plug-in " .. id) end

local midi = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
local stereo = ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2)
local tracks = session:new_midi_track(midi, stereo, true, info, nil, nil, 1, "Tarvik",
                                      ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
if tracks:size() ~= 1 then fail("no MIDI track") end
local route = tracks:front()
local proc = route:nth_plugin(0)
if proc:isnil() then fail("the track holds no plug-in") end
local plugin = proc:to_insert():plugin(0)

-- Ardour connects a new track to the master bus from another thread: a save
-- before that keeps a track nobody hears, so the outputs are connected here.
local master = session:master_out():input()
for c = 0, 1 do
  local port, target = route:output():audio(c), master:audio(c):name()
  if port:isnil() then fail("the track has no audio output " .. c) end
  if not port:connected_to(target) and route:output():connect(port, target, nil) ~= 0 then
    fail("could not connect the track to the master bus")
  end
end
print("plug-in: " .. plugin:name() .. " by " .. plugin:maker())

if preset then
  local record = plugin:preset_by_uri(preset)
  if not record or record.uri == "" then fail("no preset " .. preset) end
  if not plugin:load_preset(record) then fail("preset " .. preset .. " did not load") end
  print("preset: " .. record.label)
end
if param then
  -- A hand on a knob comes cycles after the preset, and a control reaches an
  -- LV2 plug-in (and so its state) only in its next run.
  let_engine_run(session)
  if not ARDOUR.LuaAPI.set_processor_param(proc, tonumber(param), tonumber(value)) then
    fail("parameter " .. param .. " was not set")
  end
  let_engine_run(session)
end

if session:save_state("", false, false, false, false, false) ~= 0 then fail("save failed") end
plugin, proc, route, tracks, info = nil, nil, nil, nil, nil
collectgarbage()
close_session()
