surface
matte(uniform float Kd = 0.5; uniform color tint = 1;)
{
	Ci = Kd * tint;
}
