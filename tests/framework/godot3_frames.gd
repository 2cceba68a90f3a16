# Loads a SpriteFrames resource (.tres) with Godot 3's own resource loader and
# prints what Godot made of it, for check_engines.py:
#   anim NAME speed loop frames
#   frame NAME INDEX region.x region.y region.w region.h margin.x margin.y margin.w margin.h image
# Run in a project folder holding the image and the resource:
#   ZUVAVO_RESOURCE=res://... ZUVAVO_IMAGE=res://... godot3-server --path DIR -s godot3_frames.gd
# (in the environment: Godot takes an argument ending in .tres as a scene to
# run).
# The server has no importer, so the image is made a texture here and put in
# Godot's resource cache at its res:// path: the resource's reference to it,
# resolved by Godot from the resource's own folder, must land on that path.
extends SceneTree

func _init():
	var resource_path = OS.get_environment("ZUVAVO_RESOURCE")
	var image_path = OS.get_environment("ZUVAVO_IMAGE")
	var image = Image.new()
	if image.load(image_path) != OK:
		print("error the image could not be read: ", image_path)
		quit()
		return
	var texture = ImageTexture.new()
	texture.create_from_image(image, 0)
	texture.take_over_path(image_path)
	var frames = ResourceLoader.load(resource_path, "", true)
	if frames == null or not (frames is SpriteFrames):
		print("error not loaded as SpriteFrames: ", resource_path)
		quit()
		return
	var names = Array(frames.get_animation_names())
	names.sort()
	for name in names:
		var count = frames.get_frame_count(name)
		print("anim %s %s %s %d" % [name, frames.get_animation_speed(name), frames.get_animation_loop(name), count])
		for i in range(count):
			var t = frames.get_frame(name, i)
			var r = t.region
			var m = t.margin
			var shown = "none"
			if t.atlas != null:
				shown = t.atlas.resource_path
			print("frame %s %d %d %d %d %d %d %d %d %d %s" % [name, i, r.position.x, r.position.y, r.size.x, r.size.y, m.position.x, m.position.y, m.size.x, m.size.y, shown])
	quit()
