-- Float arithmetic: two points moving and bouncing in a box, counting the steps at which the
-- first lies within 100 of the corner.
local px, py, vx, vy, count, i = 0.0, 0.0, 1.375, 0.625, 0, 0
while i < 3000000 do
  px = px + vx
  py = py + vy
  if px > 250.0 or px < 0.0 then vx = -vx end
  if py > 250.0 or py < 0.0 then vy = -vy end
  if px * px + py * py < 10000.0 then count = count + 1 end
  i = i + 1
end
print(count)
