-- Asks Ardour, with its default search paths, for each plug-in named on the
-- command line: FOLDER KIND ID ... (KIND is lxvst, lv2 or vst3). Prints one
-- line a plug-in and fails when one is not found.
local dir = arg[1]
local session = create_session(dir, "check", 48000)
if not session then
  print("ardour: could not create a session in " .. dir)
  os.exit(1)
end
local kinds = { lxvst = ARDOUR.PluginType.LXVST, lv2 = ARDOUR.PluginType.LV2, vst3 = ARDOUR.PluginType.VST3 }
local missing = 0
for i = 2, #arg, 2 do
  local info = ARDOUR.LuaAPI.new_plugin_info(arg[i + 1], kinds[arg[i]])
  if info:isnil() then
    print("ardour: no " .. arg[i] .. " plug-in " .. arg[i + 1])
    missing = missing + 1
  else
    print("ardour: " .. arg[i] .. " " .. arg[i + 1] .. " is " .. info.name .. " by " .. info.creator)
  end
  info = nil
end
collectgarbage()
close_session()
os.exit(missing == 0 and 0 or 1)
