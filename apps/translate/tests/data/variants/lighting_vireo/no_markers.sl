surface matte(uniform float Ka=1;
		uniform float Kd=1)
	{

	/* Lighting */

	/* Mix */
	}


